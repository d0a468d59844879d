// Frame reuse: which frames are swapped, read through the platform's swap counter, and that a
// reused frame reads back exactly as a drawn one.
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/frame.h"
#include "gfx2d/draw_fixture.h"
#include "gfx2d/fonts.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/frame_reuse.h"

namespace kestrel::test {
namespace {

constexpr int kSprite = 1;
constexpr int kBackdrop = 3;
constexpr int kGrabbed = 9;
constexpr int kSheet = 5;

class FrameReuse : public DrawWindow {
protected:
    void SetUp() override {
        DrawWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        LoadFont(ValueString(), 2);
        LoadFont(ValueString(), 0);
        SolidSprite(kSprite, 8, 8, 0xE02020FF);
        MakeSprite(kBackdrop, 2, 2, {0x203040FF, 0x405060FF, 0x607080FF, 0x8090A0FF});
        GrabBackdrop();
    }
    // Background 0 becomes the backdrop sprite stretched over the window.
    static void GrabBackdrop() {
        DrawSpriteStretched(kBackdrop, 0, 0, kWidth, kHeight);
        GrabBackground();
    }
    void TearDown() override {
        SetFrameReuse(0);
        DrawWindow::TearDown();
    }

    // A frame of most kinds of command; `middle` runs halfway through.
    static void DrawScene(double spriteX, const std::function<void()>& middle = [] {}) {
        DrawSprite(kSprite, spriteX, 2);
        SetAlphaMode(-0.5);
        DrawRect(20, 20, 10, 8, Packed(0x20C040));
        DrawSpriteRotated(kSprite, 40, 30, 30);
        SetAlphaMode(0);
        middle();
        DrawLine(0, 40, 60, 30, Packed(0xFFFF00));
        BeginPolygon(kSprite);
        AddPolygonVertex(4, 20, 0, 0, Packed(0xFFFFFF));
        AddPolygonVertex(4, 36, 0, 8, Packed(0x8080FF));
        AddPolygonVertex(18, 36, 8, 8, Packed(0xFFFFFF));
        EndPolygon();
        PrintText("Hi", 30, 2);
    }

    struct Presented {
        bool swapped;     // the buffers were swapped
        bool disturbed;   // a window event (another program's window taking the focus, an
                          // expose) may have made the screen stale meanwhile
    };

    // Presents one frame. Events pumped after the previous frame's decision count too.
    static Presented Present(const std::function<void()>& frame) {
        static uint64_t previousStart = ShownFrameInvalidations();
        uint64_t start = ShownFrameInvalidations();
        unsigned long long before = platform::WindowSwapCount();
        frame();
        PresentFrame();
        Presented result{platform::WindowSwapCount() != before, ShownFrameInvalidations() != previousStart};
        previousStart = start;
        return result;
    }

    // Presents one frame and tells whether the buffers were swapped.
    static bool Swapped(const std::function<void()>& frame) { return Present(frame).swapped; }

    // Presents one frame and tells whether it was reused. Other test programs share the display,
    // and a frame they disturbed is rightly drawn again: that frame proves nothing either way.
    static bool Reused(const std::function<void()>& frame) {
        Presented p = Present(frame);
        return !p.swapped || p.disturbed;
    }

    // The whole back buffer as it stands after what the frame drew so far.
    std::vector<uint8_t> ReadBack() const {
        ReplayPendingFrame();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // One whole frame over the backdrop (a frame before may have cleared it), read back.
    std::vector<uint8_t> DrawnFrame(const std::function<void()>& draw) const {
        PresentFrame();
        GrabBackdrop();
        PresentFrame();
        draw();
        return ReadBack();
    }
};

struct SwapCase {
    const char* name;
    std::function<void()> before;  // between the shown frame and the next
    std::function<void()> middle;  // halfway through the next frame
    double spriteX;
    bool swaps;
};

TEST_F(FrameReuse, OnlyAChangedOrDisturbedFrameIsSwapped) {
    auto nothing = [] {};
    const SwapCase cases[] = {
        {"identical", nothing, nothing, 2, false},
        {"one number changed", nothing, nothing, 3, true},
        {"the sprite reloaded with the same picture",
         [this] { SolidSprite(kSprite, 8, 8, 0xE02020FF); }, nothing, 2, true},
        {"another font", [] { SetFont(2); }, nothing, 2, true},
        {"a grab in the middle", nothing, [] { GrabSprite(kGrabbed, 0, 0, 8, 8); }, 2, true},
        {"a pixel read in the middle", nothing, [] { GetPixel(1, 1); }, 2, false},
        {"a texture the frame does not draw", [this] { SolidSprite(12, 4, 4, 0xFFFFFFFF); },
         nothing, 2, true},
    };
    SetFrameReuse(1);
    PresentFrame();  // reuse starts with the next whole frame
    for (const SwapCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetFont(0);
        Swapped([] { DrawScene(-20); });
        ASSERT_TRUE(Swapped([] { DrawScene(2); }));
        ASSERT_TRUE(Reused([] { DrawScene(2); }));
        c.before();
        if (c.swaps)
            EXPECT_TRUE(Swapped([&] { DrawScene(c.spriteX, c.middle); }));
        else
            EXPECT_TRUE(Reused([&] { DrawScene(c.spriteX, c.middle); }));
        // A frame that changed a texture on the way is shown once more, then reused.
        Swapped([&] { DrawScene(c.spriteX); });
        EXPECT_TRUE(Reused([&] { DrawScene(c.spriteX); }));
    }
}

// A frame that is not swapped still ends on the frame grid, as a swapped one does.
TEST_F(FrameReuse, AReusedFrameStillWaitsForItsGridPoint) {
    SetFrameReuse(1);
    PresentFrame();
    Swapped([] { DrawScene(2); });
    // A frame another program's window disturbed is drawn again; the next one is reused.
    constexpr int kAttempts = 20;
    double gridPoint = 0;
    Presented p{true, true};
    for (int attempt = 0; attempt < kAttempts && p.swapped; ++attempt) {
        gridPoint = renderer->nextFrameTime;
        p = Present([] { DrawScene(2); });
    }
    ASSERT_FALSE(p.swapped);
    EXPECT_GT(renderer->ClockMs(), gridPoint);
    double periods = (renderer->nextFrameTime - gridPoint) / renderer->frameTimeMs;
    EXPECT_GE(periods, 1 - 1e-9);
    EXPECT_NEAR(periods, std::round(periods), 1e-6);
}

TEST_F(FrameReuse, OffEveryFrameIsSwapped) {
    EXPECT_TRUE(Swapped([] { DrawScene(2); }));
    EXPECT_TRUE(Swapped([] { DrawScene(2); }));
}

// Unmapping and mapping the window again makes the X server ask for its picture.
TEST_F(FrameReuse, AnExposedWindowIsDrawnAgain) {
    std::string window = FindWindow(int(getpid()), 5);
    ASSERT_FALSE(window.empty());
    SetFrameReuse(1);
    PresentFrame();
    Swapped([] { DrawScene(2); });
    ASSERT_TRUE(Reused([] { DrawScene(2); }));
    RunCommand("xdotool windowunmap --sync " + window + " windowmap --sync " + window);
    bool swapped = false;
    for (int frame = 0; frame < 300 && !swapped; ++frame) swapped = Swapped([] { DrawScene(2); });
    EXPECT_TRUE(swapped);
    EXPECT_TRUE(Reused([] { DrawScene(2); }));
}

TEST_F(FrameReuse, AReusedFrameReadsBackAsADrawnOne) {
    Swapped([] { DrawScene(2); });
    DrawScene(2);
    std::vector<uint8_t> drawn = ReadBack();
    PresentFrame();

    SetFrameReuse(1);
    Swapped([] { DrawScene(2); });
    ASSERT_TRUE(Swapped([] { DrawScene(2); })) << "reuse starts with a whole recorded frame";
    ASSERT_TRUE(Reused([] { DrawScene(2); }));
    DrawScene(2);
    EXPECT_EQ(ReadBack(), drawn);
    EXPECT_EQ(GetPixel(5, 5), Packed(0xE02020));
}

// Each command draws as it would have at its place in the frame, also when a texture, the
// colour key or the viewport change between recorded commands.
TEST_F(FrameReuse, EveryCommandDrawsAsWithoutReuse) {
    auto scene = [this] {
        SolidSprite(kSprite, 8, 8, 0xE02020FF);
        MakeSprite(5, 4, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF,
                             0x808080FF, 0x404040FF, 0xC0C0C0FF, 0x000000FF});
        Sprites().slots[5].frameWidth = Sprites().slots[5].frameHeight = 2;
        DrawSprite(kSprite, 0, 0);
        ClearScreen();
        DrawSpriteStretched(kSprite, 2, 2, 12, -6);
        DrawSpriteZoomed(kSprite, 20, 4, 2, 0.5);
        SetSmoothing(0);
        DrawSpriteRotoZoomed(kSprite, 30, 10, 45, 1.5);
        DrawAnimFrame(5, 1, 50, 2);
        DrawAnimFrameStretched(5, 0, 50, 10, 6, 6);
        DrawAnimFrameRotoZoomed(5, 1, 50, 20, 90, 2);
        DrawPoint(1, 46, Packed(0x00FFFF));
        SetViewport(8, 24, 20, 20);
        DrawRect(0, 0, 30, 30, Packed(0x2020FF));
        PrintNumber(42, 0, 0);
        SetViewport(0, 0, 0, 0);
        DrawSprite(kSprite, 40, 40);
        SolidSprite(kSprite, 8, 8, 0x20E020FF);  // drawn after, in green
        DrawSprite(kSprite, 52, 40);
        SetTransparentColour(Packed(0x20E020));
        DrawRect(0, 40, 4, 4, Packed(0x20E020));
        SetTransparentColour(Packed(0xFF0080));
        PrintText("ok", 24, 36);
    };
    scene();
    std::vector<uint8_t> drawn = ReadBack();
    PresentFrame();
    SetFrameReuse(1);
    PresentFrame();
    scene();
    EXPECT_EQ(ReadBack(), drawn);
}

// Every kind of operation, also with numbers that are not finite or that no float holds, draws
// the same pixels recorded and replayed as drawn at once; several texts share the byte arena.
TEST_F(FrameReuse, EveryOperationKindReplaysAsDrawnAtOnce) {
    const double nan = std::nan(""), inf = INFINITY, huge = 1e300;
    MakeSprite(kSheet, 4, 2, {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF,
                              0x808080FF, 0x404040FF, 0xC0C0C0FF, 0x000000FF});
    Sprites().slots[kSheet].frameWidth = Sprites().slots[kSheet].frameHeight = 2;
    struct OpCase {
        const char* name;
        std::function<void()> draw;
    };
    const OpCase cases[] = {
        {"frame start alone", [] {}},
        {"background", [] {
             SetViewport(5, 7, 30, 20);
             DrawBackground(0);
             DrawBackground(kBackgroundSurfaces);
         }},
        {"clear", [] {
             DrawSprite(kSprite, 2, 2);
             ClearScreen();
             DrawSprite(kSprite, 4, 4);
         }},
        {"alpha mode", [=] {
             int x = 0;
             for (double mode : {-0.5, 0.3, nan, -inf, huge}) {
                 SetAlphaMode(mode);
                 DrawSprite(kSprite, x += 9, 10);
             }
         }},
        {"viewport", [=] {
             SetViewport(8.7, 4.2, 20.5, huge);
             DrawRect(0, 0, 10, 10, Packed(0x2020FF));
             SetViewport(nan, 3.9, -inf, 12);
             DrawSprite(kSprite, 1, 1);
         }},
        {"smoothing", [=] {
             SetSmoothing(0);
             DrawSpriteZoomed(kBackdrop, 30, 20, 7.5, 5.5);
             SetSmoothing(nan);
             DrawSpriteZoomed(kBackdrop, 10, 30, 6, 4);
         }},
        {"sprites", [=] {
             DrawSprite(kSprite, 3.5, -2.25);
             DrawSprite(kSprite, nan, 4);
             DrawSprite(kSprite + 0.9, huge, 4);
             DrawSpriteStretched(kBackdrop, 4.5, 40.2, -12.7, -9.1);
             DrawSpriteZoomed(kBackdrop, 20, 20, -1.5, 3.25);
             DrawSpriteRotoZoomed(kBackdrop, 30, 10, 33.3, 4.5);
             DrawSpriteRotated(kSprite, 50, 30, nan);
         }},
        {"animation frames", [=] {
             DrawAnimFrame(kSheet, 1.9, 50.5, 2);
             DrawAnimFrame(kSheet, huge, 10, 10);
             DrawAnimFrameStretched(kSheet, 3, 10, 10, 20.5, -7);
             DrawAnimFrameRotoZoomed(kSheet, 1, 30, 20, -45.5, 2.5);
         }},
        {"points, lines and rectangles", [=] {
             DrawPoint(1.5, 46.7, Packed(0x00FFFF));
             DrawPoint(nan, 3, 1);
             DrawLine(0, 40, 63.5, 30.2, Packed(0xFFFF00));
             DrawLine(-huge, 5, huge, 6, 2147483648.0);
             DrawRect(60, 40, -20.5, -10.25, Packed(0x2020FF));
             DrawRect(2, 2, 3, 3, -0.0);
             DrawRect(8, 2, 3, 3, Packed(0xFF0080));  // the colour key
         }},
        {"polygons", [=] {
             BeginPolygon(kSprite);
             AddPolygonVertex(4.7, 20, 0, 0, Packed(0xFFFFFF));
             AddPolygonVertex(4, 36.2, -0.5, 8, Packed(0x8080FF));
             AddPolygonVertex(huge, 36, 8, huge, nan);
             EndPolygon();
             BeginPolygon(-1);
             AddPolygonVertex(30, 30, 0, 0, Packed(0xFF00FF));
             AddPolygonVertex(40, 45, 0, 0, nan);
             AddPolygonVertex(60, 30, 0, 0, Packed(0x00FF00));
             EndPolygon();
             EndPolygon();
         }},
        {"texts", [=] {
             PrintText("Hi", 30.5, 2.7);
             PrintText("", 5, 5);
             PrintText(std::string(300, 'W').c_str(), -3, 20);
             PrintNumber(-huge, 0.5, 30);
         }},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetFrameReuse(0);
        std::vector<uint8_t> drawn = DrawnFrame(c.draw);
        SetFrameReuse(1);
        EXPECT_EQ(DrawnFrame(c.draw), drawn);
    }
}

}  // namespace
}  // namespace kestrel::test
