// Font commands: loading a sheet (or the built-in font) into one of the 32 font slots, the
// current font, text and number output and the cell size; and DrawText, which lays a text
// out as one quad per byte and draws it in a single array draw.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "gfx2d/draw_ops_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/fonts_c.h"
#include "gfx2d/render_state_c.h"
#include "data/data_files_c.h"
#include "gfx2d/sprite_table_c.h"
#include "values/conversion.h"

namespace kestrel {

namespace {

constexpr int kFloatsPerVertex = 5;  // x, y, z, s, t
constexpr int kFloatsPerGlyph = 4 * kFloatsPerVertex;
// Longer texts go out in pieces of this many bytes, so the vertex buffer stays a few MB and
// vertex counts fit GLsizei whatever the text length.
constexpr uint32_t kGlyphsPerDraw = 1u << 16;

// Grows with the longest text drawn so far, never shrinks.
std::vector<float> textVertices;

int FontSlot(int font) { return kFirstFontSlot + std::clamp(font, 0, kFontCount - 1); }

void InstallBuiltinFont(int slot) {
    ClearSlot(slot);
    ImageBuffer image;
    BuildBuiltinFont(image);
    SpriteSlot& s = Sprites().slots[slot];
    if (!UploadImage(image, 0, 0, 0, 0, &s.texture, nullptr, false, true)) {
        ClearSlot(slot);
        return;
    }
    s.textureWidth = s.width = kBuiltinFontWidth;
    s.textureHeight = s.height = kBuiltinFontHeight;
}

bool MakeRoomForGlyphs(uint32_t count) {
    size_t floats = size_t(count) * kFloatsPerGlyph;
    if (textVertices.size() >= floats) return true;
    try {
        textVertices.resize(floats);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

struct CellMapping {
    int codes, rows;
    float advance, height;       // cell size on the screen
    float cellS, cellT;          // cell size in texture coordinates
    float originS = 0, originT = 0;  // texture coordinates of the sheet's texel (0, 0)
};

CellMapping MappingForSlot(const SpriteSlot& s) {
    FontLayout layout = LayoutForSheet(s.width, s.height);
    CellMapping m;
    m.codes = layout.codes;
    m.rows = layout.rows;
    m.advance = float(layout.cellWidth);
    m.height = float(layout.cellHeight);
    m.cellS = s.textureWidth > 0 ? float(s.width) / float(s.textureWidth) / 16.0f : 0.0f;
    m.cellT = s.textureHeight > 0 ? float(s.height) / float(s.textureHeight) / float(layout.rows) : 0.0f;
    return m;
}

// The same cells in the atlas page that holds the sheet.
void MoveIntoPage(CellMapping& m, const SpriteSlot& s, const AtlasPlace& place) {
    float side = float(kAtlasPageSide);
    m.cellS = m.cellS * float(s.textureWidth) / side;
    m.cellT = m.cellT * float(s.textureHeight) / side;
    m.originS = float(place.x) / side;
    m.originT = float(place.y) / side;
}

// One quad per byte, counter-clockwise on the screen; texture rows count from the bottom.
float LayOutGlyphs(const CellMapping& m, const unsigned char* bytes, uint32_t count, float x,
                   float y, float z) {
    float* v = textVertices.data();
    for (uint32_t i = 0; i < count; ++i) {
        int code = bytes[i] % m.codes;
        float s0 = m.originS + m.cellS * float(code % 16), s1 = s0 + m.cellS;
        float t0 = m.originT + m.cellT * float(m.rows - 1 - code / 16), t1 = t0 + m.cellT;
        const float quad[kFloatsPerGlyph] = {
            x, y + m.height, z, s0, t0,             x + m.advance, y + m.height, z, s1, t0,
            x + m.advance, y, z, s1, t1,            x, y, z, s0, t1};
        std::copy(quad, quad + kFloatsPerGlyph, v);
        v += kFloatsPerGlyph;
        x += m.advance;
    }
    return x;
}

void DrawGlyphArray(uint32_t count) {
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, textVertices.data());
    glTexCoordPointer(2, GL_FLOAT, stride, textVertices.data() + 3);
    glDrawArrays(GL_QUADS, 0, GLsizei(count * 4));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

FontLayout LayoutForSheet(int width, int height) {
    FontLayout layout;
    if (width < height) {
        layout.rows = 16;
        layout.codes = 256;
    }
    layout.cellWidth = width / 16;
    layout.cellHeight = height / layout.rows;
    return layout;
}

int FontFromNumber(double number) {
    if (!(number > 0)) return 0;  // NaN too
    return number >= kFontCount - 1 ? kFontCount - 1 : int(number);
}

// An empty text records nothing.
void DrawText(int font, const char* text, uint32_t length, float x, float y, float z) {
    if (text && length > 0) SubmitDrawOp({DrawOpKind::Text, {double(font), x, y, z}, text, length});
}

void ExecuteText(const DrawOp& op) {
    if (!HaveGlContext()) return;
    int font = int(op.numbers[0]);
    float x = float(op.numbers[1]), y = float(op.numbers[2]), z = float(op.numbers[3]);
    const char* text = op.bytes;
    uint32_t length = op.length;
    int slot = FontSlot(font);
    const SpriteSlot& sheet = Sprites().slots[slot];
    CellMapping mapping = MappingForSlot(sheet);
    AtlasPlace place;
    if (BindSlotPage(slot, false, place)) MoveIntoPage(mapping, sheet, place);
    else BindSlot(slot);
    x = std::ceil(x);
    y = std::ceil(y);
    // The current colour is left alone: the alpha mode and every render-state reset set it.
    auto bytes = reinterpret_cast<const unsigned char*>(text);
    for (uint32_t done = 0; done < length;) {
        uint32_t count = std::min(length - done, kGlyphsPerDraw);
        if (!MakeRoomForGlyphs(count)) return;
        x = LayOutGlyphs(mapping, bytes + done, count, x, y, z);
        DrawGlyphArray(count);
        done += count;
    }
}

// Makes the font current and loads its sheet; the built-in font stands in when that fails.
void LoadFont(const ValueString& path, double number) { LoadFontSheet(path, number, IfMissing::kSay); }

void LoadFontSheet(const ValueString& path, double number, IfMissing ifMissing) {
    int font = FontFromNumber(number);
    Sprites().currentFont = font;
    int slot = FontSlot(font);
    std::string resolved;
    if (ResolveDataFile(ImageShoebox, path.CStr(), resolved, ifMissing) &&
        LoadImageIntoSlot(slot, resolved.c_str(), Sprites().fontColourKey, false))
        return;
    InstallBuiltinFont(slot);
}

// Chooses the font that text output uses.
void SetFont(double number) { Sprites().currentFont = FontFromNumber(number); }

// Draws a text in the current font.
void PrintText(const ValueString& text, double x, double y) {
    DrawText(Sprites().currentFont, text.CStr(), text.Length(), float(x), float(y), 0);
}

// Draws a number as the number-to-text conversion writes it.
void PrintNumber(double number, double x, double y) { PrintText(NumberToText(number), x, y); }

// Cell width and height of the current font; 0 and 0 while it is empty.
void GetFontSize(double& width, double& height) {
    const SpriteSlot& s = Sprites().slots[FontSlot(Sprites().currentFont)];
    FontLayout layout = LayoutForSheet(s.width, s.height);
    width = layout.cellWidth;
    height = layout.cellHeight;
}

}  // namespace kestrel
