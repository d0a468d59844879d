// The frame grid and its skip rule with a clock of our own, the timing commands, and the
// renderer's window side on a real context: multisample fallback and full-screen switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/lifecycle_c.h"
#include "core/frame.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/gl_functions_c.h"
#include "support/process.h"

namespace kestrel {
namespace {

struct GridCase {
    double next, period, now, expected;
};

TEST(FrameGrid, NextPointIsTheFirstNotBeforeNowAndSkipsMissedOnes) {
    const double p = 1000.0 / 60;
    const GridCase cases[] = {
        {100, p, 100.5, 100 + p},          // on time: one period on
        {100, p, 100 + p, 100 + p},        // exactly on the next point: that point
        {100, p, 100 + 2.5 * p, 100 + 3 * p},  // overran two points: skipped, no burst follows
        {100, 2.0, 150, 150},              // 2 ms period still advances to the present
        {100, 0.0, 500, 100},              // a period of 0 stays put instead of looping for ever
        {100, -1.0, 500, 99},              // a negative period moves once, never loops
    };
    for (const GridCase& c : cases)
        EXPECT_DOUBLE_EQ(NextGridPoint(c.next, c.period, c.now), c.expected)
            << "next " << c.next << " period " << c.period << " now " << c.now;
}

TEST(FrameGrid, ALongWaitAtAHugeRateIsSkippedAtOnce) {
    const GridCase cases[] = {
        // a minute's wait at a billion frames a second, a day after boot
        {86400e3, 1000.0 / 1e9, 86400e3 + 60e3, 0},
        // the highest rate, 116 days after boot: the period is below the clock's precision
        {1e10, static_cast<double>(1000.0L / 2147483647), 1e10 + 1000, 0},
    };
    for (const GridCase& c : cases) {
        double point = NextGridPoint(c.next, c.period, c.now);
        EXPECT_GE(point, c.now) << "next " << c.next << " period " << c.period;
        EXPECT_LE(point, c.now + 1e-5) << "next " << c.next << " period " << c.period;
    }
}

TEST(FrameGrid, PeriodsForRates) {
    EXPECT_DOUBLE_EQ(FramePeriodForRate(60), 1000.0 / 60);
    EXPECT_DOUBLE_EQ(FramePeriodForRate(0), 2.0);
    EXPECT_DOUBLE_EQ(FramePeriodForRate(-30), 2.0);
    // Re-creating the window from the period gives 59 frames, as after a full-screen switch.
    EXPECT_EQ(RateForPeriod(FramePeriodForRate(60)), 59);
    EXPECT_EQ(RateForPeriod(0), 5);
    EXPECT_DOUBLE_EQ(FramePeriodForRate(RateForPeriod(FramePeriodForRate(60))), 1000.0 / 59);
}

TEST(FrameTiming, SetFrameRateTakesTheWholePartOfAnyNumber) {
    OpenGLDurudozi renderer;  // no window: only its frame period is used
    Renderer = &renderer;
    const struct {
        double rate, period;
    } cases[] = {
        {59.9, 1000.0 / 59},
        {0.5, 2.0},
        {-30, 2.0},
        {1e300, 1000.0 / 2147483647},
        {-1e300, 2.0},
        {std::nan(""), 2.0},
    };
    for (const auto& c : cases) {
        SetFrameRate(c.rate);
        EXPECT_DOUBLE_EQ(renderer.frameTimeMs, c.period) << c.rate;
    }
    Renderer = nullptr;
}

TEST(FrameTiming, FrameTimeIsNeverZeroOrNegative) {
    Core().frameNow = Core().framePrevious = 500;
    EXPECT_EQ(GetFrameTime(), 1);
    Core().framePrevious = 600;
    EXPECT_EQ(GetFrameTime(), 1);
    Core().framePrevious = 480;
    EXPECT_EQ(GetFrameTime(), 20);
}

class RendererWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    void TearDown() override { delete renderer; }
    std::string Log() const { return test::ReadFile(dir.File("ErrorLog.txt")); }

    test::TempTmpdir dir;
    OpenGLDurudozi* renderer = NewRenderer();
};

TEST_F(RendererWindow, UnavailableSampleCountsFallBackByHalving) {
    // This display refuses 8 samples outright; the window must still come up.
    ASSERT_TRUE(renderer->CreateGLWindow(320, 200, 0, 60, 8));
    EXPECT_GT(renderer->samples, 0);
    EXPECT_LT(renderer->samples, 8);
    EXPECT_TRUE(renderer->OwnsWindow());
    // llvmpipe offers multitexturing: its entry points are loaded with the context.
    EXPECT_NE(Gl().glActiveTextureARB, nullptr);
    int w = 0, h = 0;
    platform::WindowGetSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(RendererWindow, FullscreenAtTheDesktopSizeSwitchesAndKeeps59Frames) {
    int dw = 0, dh = 0;
    platform::DesktopSize(&dw, &dh);
    ASSERT_TRUE(renderer->CreateGLWindow(dw, dh, 0, 60, 0));
    ASSERT_TRUE(renderer->EnterFullscreen());
    EXPECT_TRUE(renderer->isFullscreen);
    EXPECT_DOUBLE_EQ(renderer->frameTimeMs, 1000.0 / 59);
    EXPECT_TRUE(renderer->LeaveFullscreen());
    EXPECT_FALSE(renderer->isFullscreen);
}

TEST_F(RendererWindow, EntryPointsComeWithTheWindowAndGoWithIt) {
    ASSERT_TRUE(renderer->CreateGLWindow(64, 64, 0, 60, 0));
    // llvmpipe names GL_EXT_framebuffer_object, and each of its entry points is found.
    EXPECT_TRUE(Gl().Complete("GL_EXT_framebuffer_object"));
    EXPECT_FALSE(Gl().Complete("GL_EXT_not_in_the_list"));
    renderer->ReleaseGLWindow();
    EXPECT_EQ(Gl().glActiveTextureARB, nullptr);
    EXPECT_FALSE(Gl().Complete("GL_EXT_framebuffer_object"));
}

// The lists a renderer is given run in their written order: the reset list whenever the window
// is made or its size changes, the release list when the window goes (GL still usable), and
// again from the destructor without a window.
std::string windowCalls;

TEST(WindowLifecycle, ListsRunInTheirWrittenOrder) {
    if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    windowCalls.clear();
    WindowLifecycle lifecycle;
    lifecycle.release = {[](bool gl) { windowCalls += gl ? "A" : "a"; },
                         [](bool gl) { windowCalls += gl ? "B" : "b"; }};
    lifecycle.reset = {[] { windowCalls += "1"; }, [] { windowCalls += "2"; }};
    {
        OpenGLDurudozi renderer(lifecycle);
        ASSERT_TRUE(renderer.CreateGLWindow(64, 64, 0, 60, 0));
        EXPECT_EQ(windowCalls, "12");
        EXPECT_TRUE(renderer.LeaveFullscreen());
        EXPECT_EQ(windowCalls, "1212");
        // The window gets its windowed size back before it closes, which resets once more.
        renderer.ReleaseGLWindow();
        EXPECT_EQ(windowCalls, "1212AB12");
    }
    EXPECT_EQ(windowCalls, "1212AB12ab");
}

TEST(GlExtensionList, NamesCountOnlyAsWholeWords) {
    const struct {
        const char* list;
        const char* name;
        bool listed;
    } cases[] = {
        {"GL_A GL_B GL_C", "GL_A", true},   // first
        {"GL_A GL_B GL_C", "GL_B", true},   // between others
        {"GL_A GL_B GL_C", "GL_C", true},   // last
        {" GL_A GL_B ", "GL_A", true},      // padded, as a list built name by name is
        {" GL_A GL_B ", "GL_B", true},
        {"GL_A_extra GL_B", "GL_A", false}, // only the start of a longer name
        {"GL_B GL_XGL_A", "GL_A", false},   // only the end of a longer name
        {"GL_A_extra GL_A", "GL_A", true},  // the whole name after a longer one
        {"GL_a", "GL_A", false},            // case counts
        {"", "GL_A", false},
        {" GL_A ", "", false},              // an empty name is never listed
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionListHas(c.list, c.name), c.listed) << '"' << c.list << "\" has " << c.name;
}

TEST_F(RendererWindow, ARendererWithoutAWindowLeavesTheOpenWindowAlone) {
    ASSERT_TRUE(renderer->CreateGLWindow(64, 64, 0, 60, 0));
    delete new OpenGLDurudozi();  // a clock-only renderer, as the key tests use
    EXPECT_TRUE(platform::WindowIsOpen());
}

TEST_F(RendererWindow, SwapWaitsForTheGridPoint) {
    ASSERT_TRUE(renderer->CreateGLWindow(64, 64, 0, 50, 0));
    renderer->nextFrameTime = renderer->ClockMs() + 30;
    double deadline = renderer->nextFrameTime;
    renderer->SwapAndPace();
    double returned = renderer->ClockMs();
    EXPECT_GT(returned, deadline) << "returned before its grid point";
    // The next point lies on the same grid, one period on (more if the machine stalled).
    double periods = (renderer->nextFrameTime - deadline) / 20;
    EXPECT_GE(periods, 1);
    EXPECT_NEAR(periods, std::round(periods), 1e-9);
    EXPECT_GT(renderer->nextFrameTime, returned - 20);
}

// Each test runs in a process of its own, so the swap here is the process's first.
TEST_F(RendererWindow, TheFirstSwapOfTheProcessIsTimedOnce) {
    ASSERT_TRUE(renderer->CreateGLWindow(64, 64, 0, 60, 0));
    EXPECT_EQ(platform::WindowFirstSwapMs(), -1);
    double before = platform::MonotonicMs();
    renderer->SwapAndPace();
    double first = platform::WindowFirstSwapMs();
    EXPECT_GE(first, before);
    EXPECT_LE(first, platform::MonotonicMs());
    renderer->SwapAndPace();
    EXPECT_EQ(platform::WindowFirstSwapMs(), first);
}

}  // namespace
}  // namespace kestrel
