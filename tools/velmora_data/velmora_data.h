// velmora_data: makes velmora's pictures, fonts and data file at build time.
//
// Everything is computed from the code alone (no clock, no random seed from outside), so two
// runs write the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora_data {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// An 8-bit RGB picture, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    Picture(int w, int h, Rgb fill);
    void Set(int x, int y, Rgb c);                 // rounds and clamps each channel
    void SetRaw(int x, int y, uint8_t r, uint8_t g, uint8_t b);
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A rectangle of the clock sheet, corners inclusive.
struct Rect {
    int x1, y1, x2, y2;
};

// Where the face and the hour, minute and second hands lie in the clock sheet.
struct SheetLayout {
    Rect face;
    Rect hands[3];
};

// The sprite key: the loader and the screen grab turn this colour transparent.
constexpr uint8_t kKeyRed = 255, kKeyGreen = 0, kKeyBlue = 128;

bool WriteBmp(const std::string& path, const Picture& picture);        // 24-bit, bottom-up
bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

// Anti-aliased coverage of a shape from its signed distance (pixels, negative inside).
double Coverage(double signedDistance);
double Mix(double a, double b, double t);
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Scale(Rgb c, double f);

// Signed distances of the shapes the pictures are built from.
double CircleDistance(double x, double y, double cx, double cy, double r);
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by, double r);
double ConvexDistance(double x, double y, const std::vector<double>& xy);  // points clockwise or not

// 4x4 ordered-dither offset in -0.5..0.5, keeps gradients free of bands.
double Dither(int x, int y);

SheetLayout ClockLayout();
Picture MakeClockSheet();                                  // "iso.bmp"
std::vector<uint8_t> MakeIconRgba(int size);               // the clock face with alpha, size x size
Picture MakeLandscape(int width, int height);              // "iso.2.bmp"

// Font sheets: 16 x 16 cells of kCellWidth x kCellHeight on black.
constexpr int kCellWidth = 8, kCellHeight = 13;
struct FontStyle {
    Rgb top, bottom;   // glyph colour at the cap line and at the baseline
    Rgb shadow;        // the one-pixel drop shadow (never pure black, which is the font key)
};
Picture MakeFontSheet(const FontStyle& style);
// Draws one character (Windows-1252 code) at (x, y) into a picture, glyph pixels only.
void DrawGlyph(Picture& picture, int code, int x, int y, Rgb colour);
int GlyphAdvance();

// A language velmora speaks: its names as Windows-1252 text.
struct Language {
    const char* code;         // "de", "en": the file is "text.<code>.txt"
    const char* months[13];   // item 0 names the list, 1 .. 12 the months
    const char* weekdays[7];  // labels from Monday to Sunday
    int firstWeekday;         // the calendar's first column: 0 Monday .. 6 Sunday
};
const Language& DefaultLanguage();    // German, also written as "text.txt"
std::span<const Language> Languages();

// The key/value data file for the ten years starting at `firstYear` (a multiple of 10).
std::string MakeTextFile(int firstYear, const SheetLayout& layout, const Language& language);

}  // namespace velmora_data
