// Fonts: sheet layouts, font numbers, the built-in font and text drawn into a real window,
// read back pixel by pixel.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/lifecycle_c.h"
#include "core/runtime_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/fonts_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"
#include "image_fixtures.h"
#include "support/process.h"

namespace kestrel {
namespace {

TEST(FontLayout, SheetsWiderThanTallHaveEightRowsOtherwiseSixteen) {
    struct Case {
        int width, height, rows, codes, cellWidth, cellHeight;
    };
    const Case cases[] = {
        {256, 128, 8, 128, 16, 16}, {128, 256, 16, 256, 8, 16}, {128, 64, 8, 128, 8, 8},
        {128, 128, 8, 128, 8, 16},  // square counts as wide
        {100, 50, 8, 128, 6, 6},    // cells are whole pixels, the rest of the sheet unused
        {0, 0, 8, 128, 0, 0},       // empty slot
    };
    for (const Case& c : cases) {
        FontLayout layout = LayoutForSheet(c.width, c.height);
        EXPECT_EQ(layout.rows, c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(layout.codes, c.codes) << c.width << "x" << c.height;
        EXPECT_EQ(layout.cellWidth, c.cellWidth) << c.width << "x" << c.height;
        EXPECT_EQ(layout.cellHeight, c.cellHeight) << c.width << "x" << c.height;
    }
}

TEST(FontNumbers, IntegerPartClampedToTheThirtyTwoFonts) {
    const std::pair<double, int> cases[] = {{0, 0},   {5.9, 5},    {31, 31},  {40, 31},
                                            {-3, 0},  {-0.5, 0},   {1e300, 31}, {-1e300, 0},
                                            {std::nan(""), 0}, {INFINITY, 31}};
    for (auto [number, font] : cases) {
        EXPECT_EQ(FontFromNumber(number), font) << number;
        // Seven is no case's answer, so each case proves that SetFont wrote currentFont rather
        // than leaving it as it was.
        Sprites().currentFont = 7;
        SetFont(number);
        EXPECT_EQ(Sprites().currentFont, font) << number;
    }
    // Later tests in the process read currentFont through Sprites(), so it is put back to font 0.
    Sprites().currentFont = 0;
}

// A built-in glyph is a 5 by 6 pattern of 30 bits, so the top two bits must stay clear; every
// glyph after index 0 has some ink, and the set catches any two codes sharing one pattern.
TEST(BuiltinFont, GlyphsAreDistinctAndFitFiveBySix) {
    std::set<uint32_t> seen;
    for (int i = 0; i < kGlyphCount; ++i) {
        EXPECT_EQ(BuiltinGlyphs[i] >> 30, 0u) << "code " << i + kFirstGlyphCode;
        if (i > 0) EXPECT_NE(BuiltinGlyphs[i], 0u) << "code " << i + kFirstGlyphCode;
        EXPECT_TRUE(seen.insert(BuiltinGlyphs[i]).second) << "code " << i + kFirstGlyphCode;
    }
}

// Cell pixels of a code in the built-in sheet: 'W' glyph, 'o' outline, '.' transparent.
std::string BuiltinCell(const ImageBuffer& sheet, int code) {
    std::string cell;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Cells are 8 by 8, sixteen to a sheet row, and each pixel is 4 bytes; 'H' (72) is
            // cell row 4, column 8, so its pixels start at sheet pixel (64, 32).
            const uint8_t* p = sheet.Row((code / 16) * 8 + y) + ((code % 16) * 8 + x) * 4;
            // Bytes are packed as 0xRRGGBBAA, so fully transparent black compares equal to 0.
            uint32_t rgba = uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
            // Any colour other than glyph white, outline grey or transparent becomes '?', which
            // the test below rejects.
            cell += rgba == 0xFFFFFFFFu ? 'W' : rgba == 0x080808FFu ? 'o' : rgba == 0 ? '.' : '?';
        }
    return cell;
}

// The built-in sheet is 128 by 64, which is 16 by 8 cells of 8 pixels and so 128 codes.
TEST(BuiltinFont, GlyphsSitOnePixelInWithAnOutlineAndControlCodesStayEmpty) {
    ImageBuffer sheet;
    BuildBuiltinFont(sheet);
    ASSERT_EQ(sheet.width, 128);
    ASSERT_EQ(sheet.height, 64);
    const std::string h =  // 'H': ink in columns 1 and 5, and across row 3
        ".o...o.."
        "oWo.oWo."
        "oWoooWo."
        "oWWWWWo."
        "oWoooWo."
        "oWo.oWo."
        ".o...o.."
        "........";
    EXPECT_EQ(BuiltinCell(sheet, 'H'), h);
    const std::string underscore =  // the sixth pattern row reaches the cell's bottom outline
        "........"
        "........"
        "........"
        "........"
        "........"
        ".ooooo.."
        "oWWWWWo."
        ".ooooo..";
    EXPECT_EQ(BuiltinCell(sheet, '_'), underscore);
    // Codes 0 to 32, the control codes and the space, have neither ink nor outline.
    for (int code = 0; code < 33; ++code) EXPECT_EQ(BuiltinCell(sheet, code), std::string(64, '.')) << code;
    for (int code = 33; code < 128; ++code) {
        std::string cell = BuiltinCell(sheet, code);
        EXPECT_EQ(cell.find('?'), std::string::npos) << code;
        // Column 7 never takes ink or outline, so side-by-side glyphs keep a transparent pixel
        // between them.
        for (int y = 0; y < 8; ++y) EXPECT_EQ(cell[y * 8 + 7], '.') << code;  // column 7: gap
    }
}

constexpr int kWidth = 160, kHeight = 96;
constexpr uint32_t kBackground = 0x0000FF;  // blue, as 0xRRGGBB like every colour here

// Text drawn through a renderer of our own, read back from its back buffer.
class TextDrawing : public ::testing::Test {
protected:
    // The suite shares one window; without a display Renderer stays null and SetUp skips each
    // test.
    static void SetUpTestSuite() {
        if (!test::HaveDisplay()) return;
        Renderer = NewRenderer();
        // A window that fails to open leaves Renderer null, so SetUp's assertion reports the
        // platform's window error.
        if (!Renderer->CreateGLWindow(kWidth, kHeight, 0, 60, 0)) {
            delete Renderer;
            Renderer = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete Renderer;
        Renderer = nullptr;
        Sprites().currentFont = 0;
    }
    // Each test starts with no blending, font 0 and no font colour key, on a buffer cleared to
    // blue so untouched pixels read kBackground.
    void SetUp() override {
        if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        ASSERT_NE(Renderer, nullptr) << platform::WindowError();
        ResetRenderState(0, 0, 0, 0);
        SetAlphaMode(0);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Sprites().currentFont = 0;
        Sprites().fontColourKey = 0;
    }

    // 0xRRGGBB colours of the whole back buffer, top row first.
    static std::vector<uint32_t> Screen() {
        std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
        // Rows of 3-byte pixels are read back tightly packed, whatever the width.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        std::vector<uint32_t> packed(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // glReadPixels gives the bottom row first, so screen row y comes from GL row
                // kHeight - 1 - y; row 0 reads GL row 95.
                const uint8_t* p = &rgb[(size_t(kHeight - 1 - y) * kWidth + x) * 3];
                packed[size_t(y) * kWidth + x] = uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
            }
        return packed;
    }
    static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) {
        return screen[size_t(y) * kWidth + x];
    }

    // A sheet whose every cell is one colour made from its code (never black), with a white
    // top-left pixel that shows the cell's orientation.
    static uint32_t CellColour(int code) { return 0x206000 | (code + 1) % 256 | (code / 255) << 8; }
    std::string ColourSheet(const std::string& name, int width, int height) {
        // The same rule as LayoutForSheet: sixteen rows only when the sheet is taller than wide,
        // with cells of width / 16 by height / rows.
        int rows = width < height ? 16 : 8, cw = width / 16, ch = height / rows;
        std::vector<uint32_t> rgb(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // For a 256 by 128 sheet the cells are 16 by 16, so pixel (40, 20) lies in row 1,
                // column 2, which is code 18.
                int code = (y / ch) * 16 + x / cw;
                bool corner = x % cw == 0 && y % ch == 0;
                rgb[size_t(y) * width + x] = corner ? 0xFFFFFF : CellColour(code);
            }
        test::BmpFile bmp;
        bmp.width = width;
        bmp.height = height;
        bmp.rows = test::Rows24(width, height, rgb);
        std::string path = dir.File(name);
        test::WriteFile(path, bmp.Bytes());
        return path;
    }

    // The cell drawn with its top-left at (x, y): corner pixel white, rest in the colour,
    // and the pixels just left of and above it untouched.
    void ExpectCell(const std::vector<uint32_t>& screen, int x, int y, int cw, int ch, int code) {
        SCOPED_TRACE("cell of code " + std::to_string(code) + " at " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(At(screen, x, y), 0xFFFFFFu);
        EXPECT_EQ(At(screen, x + 1, y), CellColour(code));
        EXPECT_EQ(At(screen, x + cw - 1, y + ch - 1), CellColour(code));
        EXPECT_EQ(At(screen, x, y + ch - 1), CellColour(code));
        // A neighbour of the cell colour just left of or above the corner would mean the cell was
        // drawn shifted.
        if (x > 0) EXPECT_NE(At(screen, x - 1, y + 1), CellColour(code));
        if (y > 0) EXPECT_NE(At(screen, x + 1, y - 1), CellColour(code));
    }

    test::TempDir dir;
};

TEST_F(TextDrawing, EightRowSheetCoversHalfTheCodes) {
    // Loading a font into number 3 also makes it the current font.
    LoadFont(ColourSheet("wide.bmp", 256, 128).c_str(), 3);
    EXPECT_EQ(Sprites().currentFont, 3);
    double w = 0, h = 0;
    GetFontSize(w, h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // Byte 200 wraps to 200 - 128 = 72 on a 128-code sheet, and '\n' is drawn as cell 10; cells
    // advance 16 pixels, so they land at x 10, 26 and 42.
    PrintText("A\xC8\n", 10, 20);  // 200 wraps to 72; control codes get their cell
    std::vector<uint32_t> screen = Screen();
    ExpectCell(screen, 10, 20, 16, 16, 'A');
    ExpectCell(screen, 26, 20, 16, 16, 72);
    ExpectCell(screen, 42, 20, 16, 16, 10);
    // Pixel 58 is one cell past x 42, where a fourth cell would start.
    EXPECT_EQ(At(screen, 58, 25), kBackground);  // nothing after the last byte
    EXPECT_EQ(At(screen, 20, 36), kBackground);  // nor below the cells
}

TEST_F(TextDrawing, SixteenRowSheetCoversAllBytes) {
    LoadFont(ColourSheet("tall.bmp", 128, 256).c_str(), 4);
    double w = 0, h = 0;
    GetFontSize(w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 16);
    PrintText("\xC8\xFF" "A", 0, 0);
    std::vector<uint32_t> screen = Screen();
    // 200 = 12 * 16 + 8 names row 12, column 8 on the 256-code sheet.
    ExpectCell(screen, 0, 0, 8, 16, 200);  // column 8 of row 12
    // Code 255 gives 0x206000 | 0 | 1 << 8, which is still not black.
    ExpectCell(screen, 8, 0, 8, 16, 255);
    ExpectCell(screen, 16, 0, 8, 16, 'A');
}

TEST_F(TextDrawing, PositionsAreRoundedUpToWholePixels) {
    LoadFont(ColourSheet("wide.bmp", 256, 128).c_str(), 0);
    // 3.5 rounds up to 4 and 2.25 to 3, so 'B' sits one 16-pixel cell on, at 20.
    PrintText("AB", 3.5, 2.25);
    std::vector<uint32_t> screen = Screen();
    ExpectCell(screen, 4, 3, 16, 16, 'A');
    ExpectCell(screen, 20, 3, 16, 16, 'B');
    EXPECT_EQ(At(screen, 3, 5), kBackground);
    EXPECT_EQ(At(screen, 36, 5), kBackground);
}

TEST_F(TextDrawing, BuiltinGlyphsLandInTheirCellsWithTransparentGaps) {
    // A sheet that cannot be read leaves the built-in font, whose cells advance 8 pixels.
    LoadFont(dir.File("missing.bmp").c_str(), 2);
    ImageBuffer sheet;
    BuildBuiltinFont(sheet);
    const std::string text = "Hg~!";
    PrintText(text.c_str(), 5, 7);
    std::vector<uint32_t> screen = Screen();
    for (size_t i = 0; i < text.size(); ++i) {
        std::string cell = BuiltinCell(sheet, text[i]);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                char kind = cell[y * 8 + x];
                // Transparent cell pixels must leave the blue background showing, while ink and
                // outline are drawn opaque.
                uint32_t want = kind == 'W' ? 0xFFFFFFu : kind == 'o' ? 0x080808u : kBackground;
                EXPECT_EQ(At(screen, 5 + int(i) * 8 + x, 7 + y), want)
                    << "'" << text[i] << "' at cell pixel " << x << "," << y;
            }
    }
}

TEST_F(TextDrawing, MissingOrUnreadableSheetsGiveTheBuiltinFont) {
    std::string junk = dir.File("junk.bmp");
    test::WriteFile(junk, "BM not a picture");
    for (const std::string& path : {dir.File("missing.bmp"), junk, std::string()}) {
        // Font number 40 clamps to 31, and the colour sheet is loaded first so that each bad path
        // has to replace a real sheet.
        LoadFont(ColourSheet("wide.bmp", 256, 128).c_str(), 40);
        LoadFont(path.c_str(), 40);  // replaces the loaded sheet
        EXPECT_EQ(Sprites().currentFont, 31) << path;
        const SpriteSlot& slot = Sprites().slots[kFirstFontSlot + 31];
        EXPECT_EQ(slot.width, 128) << path;
        EXPECT_EQ(slot.height, 64) << path;
        EXPECT_EQ(slot.textureWidth, 128) << path;
        // The built-in sheet has no mipmap texture, and its texture is 128 wide, the same as the
        // sheet.
        EXPECT_EQ(slot.mipmapTexture, 0u) << path;
        double w = 0, h = 0;
        GetFontSize(w, h);
        EXPECT_EQ(w, 8) << path;
        EXPECT_EQ(h, 8) << path;
    }
}

// Empty text must neither rebind textures nor draw; the test binds a texture of its own and checks
// it is still bound afterwards.
TEST_F(TextDrawing, EmptyTextTouchesNothingNotEvenTheBoundTexture) {
    LoadFont("", 0);
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    PrintText("", 10, 10);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), other);
    std::vector<uint32_t> screen = Screen();
    for (uint32_t pixel : screen) ASSERT_EQ(pixel, kBackground);
    glDeleteTextures(1, &other);
}

// A number must draw exactly the pixels of the text "-12.5" at the same place.
TEST_F(TextDrawing, PrintNumberDrawsTheConvertedText) {
    LoadFont("", 0);
    PrintText("-12.5", 2, 2);
    std::vector<uint32_t> asText = Screen();
    glClear(GL_COLOR_BUFFER_BIT);
    PrintNumber(-12.5, 2, 2);
    EXPECT_EQ(Screen(), asText);
}

// Alpha mode -0.5 mixes halfway, so each channel is the average of cell colour and background: for
// 'A', blue is (0x42 + 0xFF) / 2 = 160; pixel (2, 2) avoids the white corner.
TEST_F(TextDrawing, TextFollowsTheGlobalAlpha) {
    LoadFont(ColourSheet("wide.bmp", 256, 128).c_str(), 0);
    SetAlphaMode(-0.5);
    PrintText("A", 0, 0);
    uint32_t pixel = At(Screen(), 2, 2);
    uint32_t colour = CellColour('A');
    for (int shift : {0, 8, 16}) {
        int want = ((colour >> shift & 255) + (kBackground >> shift & 255)) / 2;
        EXPECT_NEAR(int(pixel >> shift & 255), want, 2) << shift;
    }
}

TEST_F(TextDrawing, TextUsesTheCurrentColourAsStartUpLeavesIt) {
    // Start-up prints before any alpha mode is set: the global alpha is still 0 then, while
    // the render-state reset has made the colour opaque white.
    LoadFont("", 0);
    // With the global alpha at 0 before the reset, the text must still come out opaque white from
    // the current colour.
    Render2D().globalAlpha = 0;
    ResetRenderState(0, 0, 0, 0);
    PrintText("H", 0, 0);
    EXPECT_EQ(At(Screen(), 1, 1), 0xFFFFFFu);
}

TEST_F(TextDrawing, VeryLongTextsKeepAdvancingAcrossDraws) {
    LoadFont("", 0);
    // Byte 65536 is drawn by a later array draw than the bytes before it; it must still sit
    // one cell after byte 65535.
    std::string text(70000, ' ');
    text[65535] = 'H';
    text[65536] = 'H';
    // Starting at -65535 * 8 + 16 puts byte 65535 at x 16 and byte 65536 at x 24, one built-in
    // cell apart.
    PrintText(text.c_str(), -65535.0 * 8 + 16, 0);
    std::vector<uint32_t> screen = Screen();
    EXPECT_EQ(At(screen, 16 + 1, 1), 0xFFFFFFu);  // 'H' ink at cell pixel (1, 1)
    EXPECT_EQ(At(screen, 24 + 1, 1), 0xFFFFFFu);
    // Byte 65537 is a space, so the pixel one cell further on stays background.
    EXPECT_EQ(At(screen, 32 + 1, 1), kBackground);
}

}  // namespace
}  // namespace kestrel
