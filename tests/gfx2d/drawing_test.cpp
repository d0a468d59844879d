// Sprite and primitive drawing, checked on pixels read back from a real GL context.
#include <cmath>
#include <set>
#include <utility>

#include "draw_fixture.h"

namespace kestrel {
namespace {

using test::Packed;

constexpr uint32_t A = 0xFF0000FF, B = 0x00FF00FF, C = 0x0000FFFF, D = 0xFFFF00FF;
constexpr uint32_t E = 0xFF00FFFF, F = 0x00FFFFFF, G = 0x808080FF, H = 0xFFFFFFFF;

class Drawing : public test::DrawWindow {
protected:
    // Colours of a row of pixels, 0xRRGGBB each.
    std::vector<uint32_t> Row(int x, int y, int n) const {
        std::vector<uint32_t> out;
        for (int i = 0; i < n; ++i) out.push_back(Rgb(x + i, y));
        return out;
    }
    // The set of pixels in a window region that are not black.
    std::set<std::pair<int, int>> Lit(int x0, int y0, int x1, int y1) const {
        std::set<std::pair<int, int>> lit;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (Rgb(x, y) != 0) lit.insert({x, y});
        return lit;
    }
};

TEST_F(Drawing, SpriteCornerIsRoundedUpAndThePictureIsUpright) {
    MakeSprite(1, 4, 2, {A, B, C, D, E, F, G, H});
    DrawSprite(1, 10.2, 5);
    EXPECT_EQ(Row(10, 5, 6), (std::vector<uint32_t>{0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0}));
    EXPECT_EQ(Row(10, 6, 6), (std::vector<uint32_t>{0, 0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF, 0}));
    EXPECT_EQ(Rgb(11, 4), 0u);
    EXPECT_EQ(Rgb(11, 7), 0u);
}

// A sprite at its own size on whole pixels shows its texels unchanged, so it is sampled
// without filtering; once the game's own transformation moves it off whole pixels or scales it,
// smoothing blends neighbouring texels again.
TEST_F(Drawing, SmoothingFiltersOnlyWhereTexelsAndPixelsDoNotLineUp) {
    MakeSprite(1, 2, 1, {A, B});
    struct Case { const char* name; float shift, scale; int smoothing; GLint filter; };
    const Case cases[] = {
        {"own size", 0, 1, 1, GL_NEAREST},
        {"whole-pixel shift", 3, 1, 1, GL_NEAREST},
        {"half-pixel shift", 0.5f, 1, 1, GL_LINEAR},
        {"doubled", 0, 2, 1, GL_LINEAR},
        {"half-pixel shift, smoothing off", 0.5f, 1, 0, GL_NEAREST},
    };
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        SetSmoothing(c.smoothing);
        glPushMatrix();
        glTranslatef(c.shift, 0, 0);
        glScalef(c.scale, c.scale, 1);
        DrawSprite(1, 10, 5);
        glPopMatrix();
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, c.filter) << c.name;
        if (c.scale == 1 && c.shift == std::round(c.shift))
            EXPECT_EQ(Row(10 + int(c.shift), 5, 2), (std::vector<uint32_t>{0xFF0000, 0x00FF00})) << c.name;
    }
    // Half a pixel off, pixel 11 samples the seam between the two texels.
    glClear(GL_COLOR_BUFFER_BIT);
    SetSmoothing(1);
    glTranslatef(0.5f, 0, 0);
    DrawSprite(1, 10, 5);
    glLoadIdentity();
    uint32_t seam = Rgb(11, 5);
    EXPECT_NEAR(int(seam >> 16), 0x80, 2);
    EXPECT_NEAR(int(seam >> 8 & 0xFF), 0x80, 2);
}

// Stretched into a rectangle of its own size (a full-window backdrop, say), a sprite is drawn as
// at its own size; any other rectangle is filtered.
TEST_F(Drawing, StretchedToItsOwnSizeIsNotFiltered) {
    MakeSprite(1, 2, 1, {A, B});
    SetSmoothing(1);
    struct Case { double width, height; GLint filter; };
    for (Case c : {Case{2, 1, GL_NEAREST}, Case{1.5, 0.2, GL_NEAREST}, Case{3, 1, GL_LINEAR},
                   Case{2, 2, GL_LINEAR}, Case{-2, 1, GL_LINEAR}}) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawSpriteStretched(1, 10, 5, c.width, c.height);
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, c.filter) << c.width << 'x' << c.height;
        if (c.filter == GL_NEAREST) EXPECT_EQ(Row(10, 5, 2), (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
    }
}

TEST_F(Drawing, NegativeStretchSidesMirror) {
    MakeSprite(1, 4, 2, {A, B, C, D, E, F, G, H});
    DrawSpriteStretched(1, 20, 10, -4, 2);   // mirrored left to right, right edge at x
    DrawSpriteStretched(1, 30, 12, 4, -2);   // upside down, bottom edge at y
    DrawSpriteStretched(1, 50, 12, -4, -2);  // both: half a turn
    SetSmoothing(0);
    DrawSpriteStretched(1, 0, 20, 8, 2);     // and plain stretching still faces the front
    std::vector<uint32_t> top = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<uint32_t> bottom = {0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF};
    std::vector<uint32_t> topMirrored(top.rbegin(), top.rend());
    std::vector<uint32_t> bottomMirrored(bottom.rbegin(), bottom.rend());
    EXPECT_EQ(Row(16, 10, 4), topMirrored);
    EXPECT_EQ(Row(16, 11, 4), bottomMirrored);
    EXPECT_EQ(Rgb(20, 10), 0u);
    EXPECT_EQ(Row(30, 10, 4), bottom);
    EXPECT_EQ(Row(30, 11, 4), top);
    EXPECT_EQ(Row(46, 10, 4), bottomMirrored);
    EXPECT_EQ(Row(46, 11, 4), topMirrored);
    EXPECT_EQ(Rgb(0, 20), 0xFF0000u);
    EXPECT_EQ(Rgb(7, 21), 0xFFFFFFu);
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(front, GL_CCW);
}

TEST_F(Drawing, ZoomScalesAboutTheCentre) {
    SolidSprite(1, 4, 4, A);
    DrawSpriteZoomed(1, 10, 10, 2, 2);
    EXPECT_EQ(Lit(0, 0, 30, 30).size(), 64u);
    EXPECT_EQ(Rgb(8, 8), 0xFF0000u);
    EXPECT_EQ(Rgb(15, 15), 0xFF0000u);
    EXPECT_EQ(Rgb(7, 8), 0u);
    EXPECT_EQ(Rgb(16, 15), 0u);
}

TEST_F(Drawing, RotationBy90TurnsCounterClockwiseAboutTheCentre) {
    // Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
    std::vector<uint32_t> quadrants(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) quadrants[size_t(y) * 16 + x] = y < 8 ? (x < 8 ? A : B) : (x < 8 ? C : H);
    MakeSprite(1, 16, 16, quadrants);
    SetSmoothing(0);
    DrawSpriteRotated(1, 20, 10, 90);  // centre (28, 18)
    EXPECT_EQ(Rgb(24, 14), 0x00FF00u);  // top-right moved to the top-left
    EXPECT_EQ(Rgb(24, 22), 0xFF0000u);  // top-left moved down
    EXPECT_EQ(Rgb(32, 22), 0x0000FFu);
    EXPECT_EQ(Rgb(32, 14), 0xFFFFFFu);
    EXPECT_EQ(Lit(10, 0, 50, 40).size(), 256u) << "a quarter turn of a square covers the same pixels";
    EXPECT_EQ(Rgb(19, 18), 0u);
    EXPECT_EQ(Rgb(36, 18), 0u);
}

TEST_F(Drawing, AnimationFramesComeFromRowsOfTheSheet) {
    // A 64 x 32 sheet of 16 x 16 frames, frame k filled with red k * 30.
    std::vector<uint32_t> sheet(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) sheet[size_t(y) * 64 + x] = uint32_t((y / 16 * 4 + x / 16) * 30 + 10) << 24 | 0xFF;
    MakeSprite(2, 64, 32, sheet);
    DrawAnimFrame(2, 5, 0, 0);  // nothing yet: no frame size
    EXPECT_TRUE(Lit(0, 0, 63, 47).empty());
    Sprites().slots[2].frameWidth = 16;
    Sprites().slots[2].frameHeight = 16;
    SetSmoothing(0);
    DrawAnimFrame(2, 5, 0.5, 0);
    EXPECT_EQ(Rgb(1, 0), 160u << 16);
    EXPECT_EQ(Rgb(16, 15), 160u << 16);
    EXPECT_EQ(Rgb(0, 0), 0u);
    EXPECT_EQ(Rgb(17, 0), 0u);
    DrawAnimFrameStretched(2, 6, 20, 0, 8, 8);
    EXPECT_EQ(Rgb(20, 0), 190u << 16);
    EXPECT_EQ(Rgb(27, 7), 190u << 16);
    EXPECT_EQ(Rgb(28, 7), 0u);
    EXPECT_EQ(Rgb(27, 8), 0u);
    DrawAnimFrameRotoZoomed(2, 2, 40, 20, 0, 1);
    EXPECT_EQ(Rgb(40, 20), 70u << 16);
    EXPECT_EQ(Rgb(55, 35), 70u << 16);
    EXPECT_EQ(Lit(36, 16, 63, 40).size(), 256u);
    Sprites().slots[2].frameWidth = 100;  // wider than the sheet: no frame to show
    DrawAnimFrame(2, 0, 0, 30);
    EXPECT_TRUE(Lit(0, 30, 30, 47).empty());
}

TEST_F(Drawing, PrimitivesCoverExactlyTheirPixels) {
    DrawRect(10, 10, -5, 3, Packed(0xFF0000));
    std::set<std::pair<int, int>> rect;
    for (int y = 10; y <= 12; ++y)
        for (int x = 6; x <= 10; ++x) rect.insert({x, y});
    EXPECT_EQ(Lit(0, 0, 20, 20), rect);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawLine(0, 0, 3, 0, Packed(0x00FF00));
    EXPECT_EQ(Lit(0, 0, 10, 5), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    DrawPoint(30, 20, Packed(0x0000FF));
    EXPECT_EQ(Rgb(30, 20), 0x0000FFu);
    EXPECT_EQ(Lit(25, 15, 35, 25).size(), 1u);
    EXPECT_EQ(Rgb(1, 0), 0x00FF00u) << "packed colours are red + green * 256 + blue * 65536";
}

// The pixel-centre shift is applied in window pixels whatever the game's own model-view does.
TEST_F(Drawing, PrimitivesHitPixelCentresUnderTheGamesOwnModelView) {
    glScalef(3, 3, 1);
    DrawPoint(1, 1, Packed(0xFFFFFF));
    DrawRect(4, 2, 1, 1, Packed(0xFF0000));
    glLoadIdentity();
    EXPECT_EQ(Rgb(3, 3), 0xFFFFFFu);
    EXPECT_EQ(Lit(0, 0, 10, 10), (std::set<std::pair<int, int>>{{3, 3}}));
    std::set<std::pair<int, int>> rect;
    for (int y = 6; y <= 8; ++y)
        for (int x = 12; x <= 14; ++x) rect.insert({x, y});
    EXPECT_EQ(Lit(11, 5, 20, 12), rect);
}

TEST_F(Drawing, PrimitivesLeaveSpritesDrawingNormally) {
    SolidSprite(1, 2, 2, B);
    DrawRect(0, 0, 4, 4, Packed(0xFF0000));
    DrawSprite(1, 10, 10);
    EXPECT_EQ(Rgb(10, 10), 0x00FF00u);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(Render2D().currentSlot, 1);
}

TEST_F(Drawing, PolygonsCarryVertexColourAlphaAndAreKept) {
    SetAlphaMode(-0.5);
    BeginPolygon(-1);
    for (auto [x, y] : {std::pair{0.9, 0.0}, {0, 8}, {8, 8}, {8, 0}}) AddPolygonVertex(x, y, 0, 0, Packed(0xFFFFFF));
    EndPolygon();
    uint32_t once = Rgb(4, 4) >> 16;
    EXPECT_NEAR(int(once), 128, 1) << "vertex alpha is the global alpha 0.5";
    EndPolygon();
    EXPECT_NEAR(int(Rgb(4, 4) >> 16), 191, 2) << "the list is drawn again";
    EXPECT_EQ(Rgb(0, 1), Rgb(4, 4)) << "x 0.9 is truncated to 0";
}

TEST_F(Drawing, TexturedPolygonMapsSpritePixelsFromTheTopLeft) {
    MakeSprite(3, 2, 2, {A, B, C, H});
    SetSmoothing(0);
    BeginPolygon(3);
    AddPolygonVertex(0, 0, 0, 0, Packed(0xFFFFFF));
    AddPolygonVertex(0, 8, 0, 2, Packed(0xFFFFFF));
    AddPolygonVertex(8, 8, 2, 2, Packed(0xFFFFFF));
    AddPolygonVertex(8, 0, 2, 0, Packed(0xFFFFFF));
    EndPolygon();
    EXPECT_EQ(Rgb(1, 1), 0xFF0000u);
    EXPECT_EQ(Rgb(6, 1), 0x00FF00u);
    EXPECT_EQ(Rgb(1, 6), 0x0000FFu);
    EXPECT_EQ(Rgb(6, 6), 0xFFFFFFu);
}

TEST_F(Drawing, AlphaModesBlendAsTheyShould) {
    SolidSprite(1, 4, 4, 0xC80000FF);
    struct Case { double mode; int twiceRed; };
    // Additive modes add their share of the colour; negative modes mix towards it.
    const Case cases[] = {{3, 255}, {1, 255}, {0.25, 100}, {-3, 200}, {-1, 200}, {-0.5, 150}, {0, 200}};
    for (const Case& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        SetAlphaMode(c.mode);
        DrawSprite(1, 0, 0);
        DrawSprite(1, 0, 0);
        EXPECT_NEAR(int(Rgb(1, 1) >> 16), c.twiceRed, 2) << "mode " << c.mode;
        EXPECT_LE(Render2D().globalAlpha, 1.0f);
    }
    SetAlphaMode(-3);
    EXPECT_EQ(Render2D().globalAlpha, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    SetAlphaMode(0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(Drawing, BadNumbersDrawNothingAndDoNotFail) {
    SolidSprite(1, 4, 4, A);
    DrawSprite(70000, 0, 0);
    DrawSprite(-5, 0, 0);
    DrawSpriteRotoZoomed(1e300, 0, 0, 1e300, 1e300);
    DrawSprite(12345, 0, 0);  // an empty slot
    DrawSpriteStretched(12345, 0, 0, 10, 10);
    DrawSpriteRotoZoomed(12345, 0, 0, 30, 4);
    DrawAnimFrame(1, -7, 0, 0);
    BeginPolygon(1e20);
    EndPolygon();
    EXPECT_TRUE(Lit(0, 0, 10, 10).empty());
    DrawRect(0, 0, 2, 2, 1e30);  // a colour outside 32 bits
    EXPECT_EQ(Rgb(0, 0), 0xFFFFFFu);
}

class DrawingWithAlpha : public Drawing {
protected:
    bool WantAlphaBits() const override { return true; }
};

TEST_F(DrawingWithAlpha, ColourKeyRectanglesAreWrittenWithAlphaZero) {
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    ASSERT_GT(alphaBits, 0);
    DrawRect(0, 0, 4, 4, 0x8000FF);
    DrawRect(10, 0, 4, 4, 0xFF00FF);
    EXPECT_EQ(Pixel(1, 1), 0xFF008000u);
    EXPECT_EQ(Pixel(11, 1), 0xFF00FFFFu);
    SetTransparentColour(0xFF00FF);
    DrawRect(20, 0, 4, 4, 0x8000FF);
    EXPECT_EQ(Pixel(21, 1), 0xFF0080FFu) << "only the key in force writes alpha 0";
}

}  // namespace
}  // namespace kestrel
