// Full screen without a mode change, and KESTREL_SCALE: the game's frame enlarged by a whole
// factor between black bars, the pointer mapped back to game pixels, and the switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/lifecycle_c.h"
#include "core/frame.h"
#include "gfx2d/image_c.h"
#include "platform/window.h"
#include "render/renderer_c.h"
#include "render/scaled_frame_c.h"
#include "support/process.h"

namespace kestrel {
namespace {

// The factor is the smaller of the two whole-number ratios of window to frame, floored at 1. Each
// offset is half the leftover space, rounded down and never negative. For example, 640×480 in
// 1920×1080 gives min(3, 2) = 2, a 1280×960 image, x = 640/2 = 320 and y = 120/2 = 60. For 320×200
// in 1366×768, min(4, 3) = 3 gives 960×600 at (203, 84).
TEST(FrameFit, TheLargestWholeFactorThatFitsCentred) {
    const struct {
        int frameWidth, frameHeight, windowWidth, windowHeight;
        FrameFit fit;
        const char* what;
    } cases[] = {
        {640, 480, 1280, 1024, {0, 32, 1280, 960, 2}, "bars above and below"},
        {640, 480, 1920, 1080, {320, 60, 1280, 960, 2}, "bars all round"},
        {640, 480, 1280, 960, {0, 0, 1280, 960, 2}, "exactly twice"},
        {640, 480, 1279, 1024, {319, 272, 640, 480, 1}, "just short of twice: as drawn, centred"},
        {320, 200, 1366, 768, {203, 84, 960, 600, 3}, "odd remainders round down"},
        {640, 480, 640, 480, {0, 0, 640, 480, 1}, "the frame's own size"},
        {800, 600, 640, 480, {0, 0, 800, 600, 1}, "a smaller window shows the frame as drawn"},
        {0, 480, 1280, 1024, {0, 0, 0, 480, 1}, "no frame"},
        {20000, 10, 40000, 20, {0, 0, 20000, 10, 1}, "a frame beyond what OpenGL draws"},
    };
    for (const auto& c : cases) {
        FrameFit fit = FitFrame(c.frameWidth, c.frameHeight, c.windowWidth, c.windowHeight);
        EXPECT_EQ(fit.x, c.fit.x) << c.what;
        EXPECT_EQ(fit.y, c.fit.y) << c.what;
        EXPECT_EQ(fit.width, c.fit.width) << c.what;
        EXPECT_EQ(fit.height, c.fit.height) << c.what;
        EXPECT_EQ(fit.factor, c.fit.factor) << c.what;
    }
}

TEST(FrameFit, ScaleSettingTakesWholeFactorsOneToEight) {
    const struct {
        const char* value;  // null: unset
        int factor;
    } cases[] = {{nullptr, 1}, {"2", 2}, {"8", 8}, {"1", 1}, {"9", 1}, {"0", 1},
                 {"1.5", 1}, {"-2", 1}, {"", 1}, {"two", 1}, {"22", 1}};
    for (const auto& c : cases) {
        if (c.value) setenv("KESTREL_SCALE", c.value, 1);
        else unsetenv("KESTREL_SCALE");
        // Only the exact texts "1" to "8" count. Anything else, including "9", "1.5", "" and "22",
        // falls back to 1.
        EXPECT_EQ(WindowScaleSetting(), c.factor) << (c.value ? c.value : "unset");
    }
    // The variable is cleared so that later tests in this process see the default.
    unsetenv("KESTREL_SCALE");
    EXPECT_EQ(ScaledWindowSide(640, 2), 1280);
    // 10000 × 2 exceeds the largest size OpenGL draws, so the side stays unscaled. 5000 × 8 gives
    // 15000, which is factor 3, so the limit lies at or above 15000 but below 20000.
    EXPECT_EQ(ScaledWindowSide(10000, 2), 10000) << "no window beyond what OpenGL draws";
    EXPECT_EQ(ScaledWindowSide(5000, 8), 15000) << "the largest factor that stays within it";
}

class RendererFullscreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        // The desktop size is read once and used as the target size for full screen.
        platform::DesktopSize(&desktopWidth, &desktopHeight);
    }
    // The renderer is created by the field initializer for every test, including skipped ones, so
    // it is always deleted here.
    void TearDown() override { delete renderer; }
    std::string Log() const { return test::ReadFile(dir.File("ErrorLog.txt")); }
    static void ExpectWindowSize(int width, int height) {
        int w = 0, h = 0;
        platform::WindowGetSize(&w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
    }

    test::TempTmpdir dir;
    // Each test gets a renderer with no window until CreateGLWindow is called.
    OpenGLDurudozi* renderer = NewRenderer();
    int desktopWidth = 0, desktopHeight = 0;
};

TEST_F(RendererFullscreen, AGameSmallerThanTheDesktopFillsItAndComesBack) {
    ASSERT_LT(640, desktopWidth);
    ASSERT_TRUE(renderer->CreateGLWindow(640, 480, 0, 60, 0));
    ASSERT_TRUE(renderer->EnterFullscreen());
    EXPECT_TRUE(renderer->isFullscreen);
    ExpectWindowSize(desktopWidth, desktopHeight);
    // Full screen only stretches the window; the game's frame stays 640×480.
    EXPECT_EQ(renderer->screenWidth, 640) << "the game keeps its own size";
    EXPECT_EQ(renderer->screenHeight, 480);
    // After the switch the frame time is 1000/59 ms, while a refused switch keeps 1000/60.
    EXPECT_DOUBLE_EQ(renderer->frameTimeMs, 1000.0 / 59);
    EXPECT_TRUE(renderer->LeaveFullscreen());
    EXPECT_FALSE(renderer->isFullscreen);
    ExpectWindowSize(640, 480);
    EXPECT_EQ(Log().find("No Fullscreen Mode available"), std::string::npos);
}

TEST_F(RendererFullscreen, AGameLargerThanTheDesktopStaysWindowedAndLogs) {
    // One side wider than the desktop makes EnterFullscreen refuse and log the reason.
    ASSERT_TRUE(renderer->CreateGLWindow(desktopWidth + 64, desktopHeight, 0, 60, 0));
    EXPECT_FALSE(renderer->EnterFullscreen());
    EXPECT_FALSE(renderer->isFullscreen);
    EXPECT_NE(Log().find("No Fullscreen Mode available\r\n"), std::string::npos);
    ExpectWindowSize(desktopWidth + 64, desktopHeight);
    EXPECT_DOUBLE_EQ(renderer->frameTimeMs, 1000.0 / 60) << "a failed switch keeps the rate";
}

// The test game as a real process, looked at through screenshots of the X screen.
class EnlargedGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        int width = 0, height = 0;
        platform::DesktopSize(&width, &height);
        // The expected pixel positions in these tests assume exactly this screen.
        if (width != 1280 || height != 1024) GTEST_SKIP() << "needs a 1280 x 1024 screen";
    }

    void Start(const char* program, const std::string& scale) {
        std::vector<std::string> env = {"TMPDIR=" + dir.path(), "SDL_AUDIODRIVER=dummy"};
        if (!scale.empty()) env.push_back("KESTREL_SCALE=" + scale);
        game = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{program, "pattern", "mouse", "showpointer", "loop"}, env,
            dir.File("output.txt"));
        // By frame 10 the pattern is on screen and the window has settled, so screenshots and
        // pointer checks read a drawn frame.
        ASSERT_TRUE(game->WaitForOutput("frame 10", 30)) << game->Output();
        window = test::FindWindow(game->pid(), 10);
        ASSERT_FALSE(window.empty());
    }

    // The whole screen, or one window, decoded.
    void Shoot(const std::string& which = "") {
        const std::string file = dir.File("shot.png");
        // With an empty `which` the helper captures the whole X screen; with a window id it
        // captures only that window.
        test::RunCommand(std::string(X_SCREENSHOT_PATH) + " " + file + " " + which);
        ASSERT_TRUE(ReadImageFile(file.c_str(), kNoColourKey, shot));
    }
    uint32_t Pixel(int x, int y) const {
        // The decoded image stores 4 bytes per pixel. Bytes 0, 1 and 2 are read as red, green and
        // blue and packed into 0xRRGGBB for comparison with the colour constants.
        const uint8_t* p = shot.Row(y) + x * 4;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    // The pointer moved to a screen position, as the game reads it.
    bool ReadsAs(int screenX, int screenY, const std::string& reading) {
        test::RunCommand("xdotool mousemove " + std::to_string(screenX) + " " + std::to_string(screenY));
        // "0 0" is the buttons part of the game's mouse line, so a reading only matches when no
        // button is down.
        return game->WaitForOutput("mouse " + reading + " 0 0\n", 10);
    }

    static constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF, kGreen = 0x00FF00,
                              kBlue = 0x0000FF, kBlack = 0;
    test::TempDir dir;
    std::unique_ptr<test::ChildProcess> game;
    std::string window;
    ImageBuffer shot;
};

TEST_F(EnlargedGame, FullScreenDoublesTheFrameBetweenBarsAndMapsThePointerBack) {
    Start(TESTGAME_FULLSCREEN_PATH, "");
    EXPECT_NE(game->Output().find("fullscreen 1\n"), std::string::npos);
    EXPECT_NE(game->Output().find("size 640 480\n"), std::string::npos);
    Shoot();
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 1024);
    // 480 × 2 = 960 rows in 1024 leaves 64, so bars fill rows 0–31 and 992–1023 and the game fills
    // 32–991. Game pixel (320, 240) lands at screen (640, 32 + 480 = 512), and (639, 479) covers
    // screen (1278–1279, 990–991).
    const struct {
        int x, y;
        uint32_t colour;
        const char* what;
    } expected[] = {
        {0, 0, kBlack, "bar above"},          {1279, 31, kBlack, "bar above, last row"},
        {0, 32, kWhite, "game (0, 0)"},       {1, 33, kWhite, "game (0, 0) is two by two"},
        {2, 32, kRed, "game (1, 0)"},         {0, 34, kRed, "game (0, 1)"},
        {640, 512, kBlue, "game (320, 240)"}, {641, 513, kBlue, "game (320, 240)"},
        {639, 511, kRed, "game (319, 239)"},  {1278, 990, kGreen, "game (639, 479)"},
        {1279, 991, kGreen, "game (639, 479)"}, {1279, 992, kBlack, "bar below"},
        {0, 1023, kBlack, "bar below, last row"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Pixel(e.x, e.y), e.colour) << e.what << " at screen (" << e.x << ", " << e.y << ")";

    EXPECT_TRUE(ReadsAs(640, 512, "320 240")) << game->Output();
    EXPECT_TRUE(ReadsAs(1279, 991, "639 479")) << game->Output();
    // Screen (100, 5) lies in the top bar. X maps to 100 / 2 = 50, and y is held at the frame's
    // first row.
    EXPECT_TRUE(ReadsAs(100, 5, "50 0")) << "a point in the bar reads as the frame's edge\n" << game->Output();
}

TEST_F(EnlargedGame, ScaleTwoDoublesTheWindow) {
    Start(TESTGAME_PATH, "2");
    EXPECT_NE(game->Output().find("fullscreen 0\n"), std::string::npos);
    EXPECT_NE(game->Output().find("size 640 480\n"), std::string::npos);
    Shoot(window);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 960);
    EXPECT_EQ(Pixel(1, 1), kWhite);
    EXPECT_EQ(Pixel(2, 0), kRed);
    EXPECT_EQ(Pixel(640, 480), kBlue);
    EXPECT_EQ(Pixel(1279, 959), kGreen);
    // The window is 1280×960 with no bars, so window point (640, 480) halves to game pixel (320,
    // 240).
    test::RunCommand("xdotool mousemove --window " + window + " 640 480");
    EXPECT_TRUE(game->WaitForOutput("mouse 320 240 0 0\n", 10)) << game->Output();
}

}  // namespace
}  // namespace kestrel
