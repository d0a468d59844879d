// Font internals: the built-in font, the sheet layout and the text drawing operation that
// the runtime's own messages use.
#pragma once

#include <cstdint>

#include "data/data_files_c.h"
#include "gfx2d/image_c.h"
#include "values/value_string.h"

namespace kestrel {

constexpr int kFontCount = 32;
constexpr int kBuiltinFontWidth = 128;   // 16 x 8 cells of 8 x 8 pixels
constexpr int kBuiltinFontHeight = 64;
constexpr int kFirstGlyphCode = 32;
constexpr int kGlyphCount = 96;          // codes 32 .. 127
constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 6;

// Glyph of codes 32 .. 127: bit (row * 5 + column) set where the glyph has ink.
extern const uint32_t BuiltinGlyphs[kGlyphCount];
// The built-in font sheet: white glyphs with a one-pixel near-black outline, rest transparent.
void BuildBuiltinFont(ImageBuffer& image);

// LoadFont with a choice: the start-up's optional sheet leaves no line when it is missing.
void LoadFontSheet(const ValueString& path, double number, IfMissing ifMissing);

// How a sheet of a given picture size is cut into cells.
struct FontLayout {
    int rows = 8;        // 8 or 16 rows of 16 cells
    int codes = 128;     // rows * 16
    int cellWidth = 0;   // width / 16
    int cellHeight = 0;  // height / rows
};
FontLayout LayoutForSheet(int width, int height);

// A font number from a game number: integer part clamped to 0 .. 31, NaN as 0.
int FontFromNumber(double number);

// Draws a text with a font (0 .. 31) at (x, y), rounded up, one cell per byte, one array draw.
void DrawText(int font, const char* text, uint32_t length, float x, float y, float z);

}  // namespace kestrel
