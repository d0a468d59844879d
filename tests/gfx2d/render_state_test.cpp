// Render state and screen surfaces: viewport, pixels, backgrounds, grabbing the screen into
// sprites and off-screen surfaces, on a real GL context.
#include <chrono>

#include "core/frame.h"
#include "draw_fixture.h"
#include "gfx2d/image_c.h"
#include "gfx2d/image_saving.h"
#include "gfx2d/images.h"
#include "image_fixtures.h"

namespace kestrel {
namespace {

using test::Packed;

// Adds nothing to DrawWindow; it only groups these tests.
class RenderState2D : public test::DrawWindow {};

TEST_F(RenderState2D, ViewportWithoutSizeKeepsItsOriginAndTakesTheScreen) {
    // A width and height of 0 keep the origin (10, 20) but take the full screen size. Drawing is
    // offset by the origin, so (5, 3) lands at (15, 23).
    SetViewport(10, 20, 0, 0);
    const RenderState& state = Render2D();
    EXPECT_EQ(state.viewportX, 10);
    EXPECT_EQ(state.viewportY, 20);
    EXPECT_EQ(state.viewportWidth, kWidth);
    EXPECT_EQ(state.viewportHeight, kHeight);
    DrawPoint(0, 0, Packed(0xFF0000));
    DrawPoint(5, 3, Packed(0x00FF00));
    EXPECT_EQ(Rgb(10, 20), 0xFF0000u);
    EXPECT_EQ(Rgb(15, 23), 0x00FF00u);
    EXPECT_EQ(Rgb(0, 0), 0u);
    SetViewport(4, 6, 8, 8);
    // The rectangle covers −2 to 17. Clipping to the viewport leaves columns 4 to 11 and rows 6 to
    // 13, which the four reads bracket.
    DrawRect(-2, -2, 20, 20, Packed(0x0000FF));  // clipped to the 8 x 8 viewport
    EXPECT_EQ(Rgb(4, 6), 0x0000FFu);
    EXPECT_EQ(Rgb(11, 13), 0x0000FFu);
    EXPECT_EQ(Rgb(3, 6), 0u);
    EXPECT_EQ(Rgb(12, 13), 0u);
}

TEST_F(RenderState2D, GetPixelReadsTopLeftBasedPackedColours) {
    DrawPoint(0, 0, Packed(0x102030));
    DrawPoint(63, 47, Packed(0xA0B0C0));
    // GetPixel takes top-left coordinates and truncates fractions: 63.9 reads column 63. Anything
    // outside the screen, such as −1 or 64, reads 0.
    EXPECT_EQ(GetPixel(0, 0), Packed(0x102030));
    EXPECT_EQ(GetPixel(63.9, 47), Packed(0xA0B0C0));
    EXPECT_EQ(GetPixel(1, 0), 0);
    EXPECT_EQ(GetPixel(-1, 0), 0);
    EXPECT_EQ(GetPixel(64, 0), 0);
    double w = 0, h = 0;
    GetScreenSize(w, h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
}

TEST_F(RenderState2D, ResetRestoresTheDrawingState) {
    SetSmoothing(0);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Besides the smoothing and slot fields, the reset also forces GL state back on or off, even
    // when that state was changed straight through GL.
    ResetRenderState(0, 0, 0, 0);
    EXPECT_TRUE(Render2D().smoothing);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(Render2D().currentSlot, -1);
}

TEST_F(RenderState2D, PresentFrameEndsTheFrameStateAndShowsTheBackground) {
    SolidSprite(1, 64, 48, 0x3366CCFF);
    DrawSprite(1, 0, 0);
    GrabBackground();
    // A negative alpha mode, a viewport and a grabbed background are all set up, so the checks
    // after PresentFrame can show that it clears them and redraws the background.
    SetAlphaMode(-0.5);
    SetViewport(10, 10, 0, 0);
    PresentFrame();
    EXPECT_EQ(Render2D().globalAlpha, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(Render2D().viewportX, 0);
    EXPECT_EQ(Rgb(0, 0), 0x3366CCu) << "the background fills the new frame from the corner";
    EXPECT_EQ(Rgb(63, 47), 0x3366CCu);
    // ClearScreen also drops the grabbed background, so the next PresentFrame leaves the screen
    // black.
    ClearScreen();
    EXPECT_EQ(Rgb(5, 5), 0u);
    PresentFrame();
    EXPECT_EQ(Rgb(5, 5), 0u) << "no background after ClearScreen";
}

class BackgroundFiles : public test::DrawWindow {
protected:
    // A 640 x 480 window, smaller than the 1000 x 700 picture, so only part of the picture is
    // shown.
    int WindowWidth() const override { return 640; }
    int WindowHeight() const override { return 480; }
};

// A 1000 x 700 picture: red left of column 512, green from it, blue from row 400.
std::string BigPicture() {
    std::vector<uint32_t> rgb(1000 * 700);
    // Red stops at column 511 and blue begins at row 400, so the reads can check that the tile
    // edge at 512 falls exactly where the picture is drawn 1:1 from the corner.
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x) rgb[size_t(y) * 1000 + x] = y >= 400 ? 0x0000FF : x < 512 ? 0xFF0000 : 0x00FF00;
    test::BmpFile bmp;
    bmp.width = 1000;
    bmp.height = 700;
    bmp.rows = test::Rows24(1000, 700, rgb);
    return bmp.Bytes();
}

TEST_F(BackgroundFiles, LargePictureIsCutIntoFullTilesAndDrawnAtOnce) {
    test::WriteFile(dir.File("big.bmp"), BigPicture());
    ASSERT_EQ(LoadBackground(ValueString(dir.File("big.bmp").c_str())), 1);
    const BackgroundSurface& b = Render2D().backgroundSurfaces[0];
    // Two tiles across and two down cover the 640 x 480 window. Every tile is expected to be a
    // full 512 x 512.
    EXPECT_EQ(b.columns, 2);
    EXPECT_EQ(b.rows, 2);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) {
            EXPECT_NE(b.tileTexture[c][r], 0u);
            EXPECT_EQ(b.tileTextureWidth[c][r], 512);
            EXPECT_EQ(b.tileUsedWidth[c][r], 512);
            EXPECT_EQ(b.tileUsedHeight[c][r], 512);
        }
    EXPECT_EQ(Rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(511, 100), 0xFF0000u);
    EXPECT_EQ(Rgb(512, 100), 0x00FF00u);
    EXPECT_EQ(Rgb(639, 399), 0x00FF00u);
    EXPECT_EQ(Rgb(639, 400), 0x0000FFu);
    // The load writes its progress lines to the error log, ending each with CRLF.
    EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")), "Loadbmp\r\nShoeboxing\r\nOK?\r\n");
    PresentFrame();
    // The background is drawn again in the next frame. (512, 479) lies in the blue rows, which
    // come from the second row of tiles.
    EXPECT_EQ(Rgb(512, 479), 0x0000FFu) << "drawn again in the next frame";
}

TEST_F(BackgroundFiles, MissingPictureLogsFailedAndLeavesAClearedScreen) {
    Fill(0x808080);
    test::WriteFile(dir.File("big.bmp"), BigPicture());
    ASSERT_EQ(LoadBackground(ValueString(dir.File("big.bmp").c_str())), 1);
    // A failed load drops the earlier background, with its columns going to 0, and clears the grey
    // screen to black.
    EXPECT_EQ(LoadBackground(ValueString(dir.File("none.bmp").c_str())), 0);
    EXPECT_EQ(Render2D().backgroundSurfaces[0].columns, 0);
    EXPECT_EQ(Rgb(10, 10), 0u);
    test::WriteFile(dir.File("junk.bmp"), "not a picture");
    EXPECT_EQ(LoadBackground(ValueString(dir.File("junk.bmp").c_str())), 0);
    // The log keeps one block per load. The missing file ends with "failed", while the junk file
    // passes "OK?" before it is refused as a picture.
    EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")),
              "Loadbmp\r\nShoeboxing\r\nOK?\r\nLoadbmp\r\nShoeboxing\r\n"
              "File not found: " + dir.File("none.bmp") + " (looked in " + dir.path() + "/)\r\nfailed\r\n"
              "Loadbmp\r\nShoeboxing\r\nOK?\r\n"
              "Picture refused: " + dir.File("junk.bmp") + ": not a BMP or PNG picture\r\n");
}

TEST_F(BackgroundFiles, FadedLoadEndsOnTheNewPictureAfterAboutOneAndAHalfSeconds) {
    Fill(0xFFFFFF);
    test::WriteFile(dir.File("big.bmp"), BigPicture());
    auto start = std::chrono::steady_clock::now();
    // The call blocks until the fade is over. Afterwards, surfaces 1 and 2, used along the way,
    // are empty again, and only surface 0 holds the picture.
    ASSERT_EQ(LoadBackgroundFaded(ValueString(dir.File("big.bmp").c_str())), 1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 1.3);
    EXPECT_EQ(Render2D().backgroundSurfaces[1].columns, 0);
    EXPECT_EQ(Render2D().backgroundSurfaces[2].columns, 0);
    EXPECT_EQ(Render2D().backgroundSurfaces[0].columns, 2);
    EXPECT_EQ(Rgb(100, 100), 0xFF0000u);
    EXPECT_EQ(LoadBackgroundFaded(ValueString(dir.File("none.bmp").c_str())), 0);
}

// Both grab paths: with alpha bits in the frame buffer and without.
class Grabbing : public test::DrawWindow, public ::testing::WithParamInterface<bool> {
protected:
    bool WantAlphaBits() const override { return GetParam(); }
};

TEST_P(Grabbing, RectangleBecomesASpriteWithTheKeyTransparent) {
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    ASSERT_EQ(alphaBits != 0, GetParam());
    DrawRect(5, 3, 20, 40, Packed(0xFF0000));
    DrawRect(6, 4, 3, 3, 0x8000FF);       // the key: transparent once grabbed
    DrawPoint(24, 42, Packed(0x00FF00));  // bottom-right corner of the rectangle
    SetAlphaMode(-0.5);                   // blending must not spoil the key probe
    GrabSprite(7, 5, 3, 20, 40);
    SetAlphaMode(0);
    const SpriteSlot& s = Sprites().slots[7];
    // 20 x 40 grows to the power-of-two texture size 32 x 64. GetSpriteSize still reports the
    // picture's own size.
    EXPECT_EQ(s.textureWidth, 32);
    EXPECT_EQ(s.textureHeight, 64);
    double w = 0, h = 0;
    GetSpriteSize(7, w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(Rgb(4, 4), 0u) << "the probe pixel is put back";
    Fill(0x0000FF);
    DrawSprite(7, 30, 2);
    // The grab covers (5, 3) to (24, 42). Drawn at (30, 2), those corners land at (30, 2) and (49,
    // 41). The key block at (6..8, 4..6) lands at (31..33, 3..5).
    EXPECT_EQ(Rgb(30, 2), 0xFF0000u);
    EXPECT_EQ(Rgb(49, 41), 0x00FF00u);
    EXPECT_EQ(Rgb(32, 3), 0x0000FFu) << "key pixels are transparent";
    EXPECT_EQ(Rgb(50, 41), 0x0000FFu);
}

TEST_P(Grabbing, RegrabReusesTheTextureAndBadSizesAreIgnored) {
    DrawRect(0, 0, 10, 10, Packed(0x00FF00));
    GrabSprite(7, 0, 0, 10, 10);
    uint32_t texture = Sprites().slots[7].texture;
    DrawRect(0, 0, 10, 10, Packed(0xFF0000));
    GrabSprite(7, 0, 0, 12, 12);
    // A second grab of a different size into the same slot keeps its GL texture.
    EXPECT_EQ(Sprites().slots[7].texture, texture);
    // A zero, negative or huge size and an out-of-range slot are all ignored. The width stays 12
    // from the last good grab.
    GrabSprite(7, 0, 0, 0, 5);
    GrabSprite(7, 0, 0, -4, 5);
    GrabSprite(7, 0, 0, 1e12, 5);
    GrabSprite(70000, 0, 0, 5, 5);
    EXPECT_EQ(Sprites().slots[7].width, 12);
    Fill(0);
    DrawSprite(7, 20, 20);
    EXPECT_EQ(Rgb(20, 20), 0xFF0000u);
}

TEST_P(Grabbing, ColourKeyMinusOneKeepsEveryColour) {
    // With the key off, white is grabbed as an opaque colour.
    SetTransparentColour(-1);
    DrawRect(0, 0, 8, 8, Packed(0xFFFFFF));
    GrabSprite(7, 0, 0, 8, 8);
    Fill(0x0000FF);
    DrawSprite(7, 20, 20);
    EXPECT_EQ(Rgb(21, 21), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(FrameBuffer, Grabbing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "AlphaBits" : "NoAlphaBits"; });

// Off-screen surfaces through framebuffer objects and through the copy fallback.
class Surfaces : public test::DrawWindow, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        test::DrawWindow::SetUp();
        // A false parameter disables framebuffer objects, which sends surfaces down the copy
        // fallback.
        SetFramebuffersDisabled(!GetParam());
    }
};

TEST_P(Surfaces, DrawingGoesIntoTheSpriteAndTheScreenStays) {
    Fill(0x0000FF);
    CreateScreen(0, 9, 20, 10);
    EXPECT_EQ(Sprites().slots[9].width, 20);
    EXPECT_EQ(Sprites().slots[9].textureWidth, 32);
    // Only the framebuffer path fills in the render target's width.
    EXPECT_EQ(Render2D().renderTargets[0].width != 0, GetParam());
    UseScreen(0);
    EXPECT_EQ(Render2D().currentTarget, 0);
    DrawRect(0, 0, 5, 5, Packed(0xFF0000));
    DrawRect(19, 9, 1, 1, Packed(0x00FF00));
    UseScreen(-1);
    EXPECT_EQ(Render2D().currentTarget, -1);
    // None of the drawing on the surface reaches the screen, including points outside the
    // surface's 20 x 10 area.
    for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {19, 9}, {25, 12}})
        EXPECT_EQ(Rgb(x, y), 0x0000FFu) << "the screen under the surface at " << x << "," << y;
    DrawSprite(9, 30, 30);
    EXPECT_EQ(Rgb(30, 30), 0xFF0000u);
    EXPECT_EQ(Rgb(34, 34), 0xFF0000u);
    EXPECT_EQ(Rgb(49, 39), 0x00FF00u);
    EXPECT_EQ(Rgb(40, 35), 0x0000FFu) << "undrawn parts of the surface are transparent";
}

TEST_P(Surfaces, DrawingContinuesOnThePreviousContentAndEndsWithTheFrame) {
    CreateScreen(1, 9, 16, 16);
    UseScreen(1);
    DrawRect(0, 0, 4, 4, Packed(0xFF0000));
    UseScreen(-1);
    // Switching away and back keeps what was drawn; the red square must still be there at the end.
    UseScreen(1);
    DrawRect(8, 8, 4, 4, Packed(0x00FF00));
    // PresentFrame ends any surface drawing and returns the target to the screen (−1).
    PresentFrame();
    EXPECT_EQ(Render2D().currentTarget, -1);
    DrawSprite(9, 40, 20);
    EXPECT_EQ(Rgb(41, 21), 0xFF0000u);
    EXPECT_EQ(Rgb(49, 29), 0x00FF00u);
    // Using a surface that was never created, or one out of range, leaves the screen as the
    // target.
    UseScreen(5);   // never created
    UseScreen(40);  // outside the range
    EXPECT_EQ(Render2D().currentTarget, -1);
}

// Saving looks at how the key shows by drawing on the current target: on a surface that
// probe must land where it is read back and leave the surface's pixel, alpha included, alone.
TEST_P(Surfaces, SavingWhileOnASurfaceKeepsColoursAndTheSurface) {
    Fill(0x204060);
    SolidSprite(3, 8, 8, 0x000000FF);
    CreateScreen(0, 9, 20, 10);
    UseScreen(0);
    DrawRect(0, 0, 2, 2, Packed(0xFF0000));
    std::string path = dir.File("black.bmp");
    ASSERT_EQ(SaveSprite(ValueString(path.c_str()), 3), 1);
    UseScreen(-1);
    ImageBuffer image;
    ASSERT_TRUE(ReadImageFile(path.c_str(), kNoColourKey, image));
    // Row 1 of the 8 x 8 black sprite must be saved as black, not changed by the key probe made on
    // the surface.
    EXPECT_EQ(image.Row(1)[0] | image.Row(1)[1] | image.Row(1)[2], 0) << "black is not the key";
    DrawSprite(9, 30, 30);
    EXPECT_EQ(Rgb(30, 30), 0xFF0000u);
    // (34, 34) is outside the red 2 x 2 area, so the surface pixel there must still be transparent
    // after the probe.
    EXPECT_EQ(Rgb(34, 34), 0x204060u) << "the probed surface pixel stays transparent";
}

INSTANTIATE_TEST_SUITE_P(Path, Surfaces, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Framebuffer" : "CopyFallback"; });

}  // namespace
}  // namespace kestrel
