// velmora end to end, as a new user meets it: the real program with its data files under a
// virtual display at a frozen local time, looked at through screenshots of its window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "gfx2d/image_c.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

const char* const kDataFiles[] = {"iso.bmp", "iso.2.bmp", "font.1.bmp", "font.3.bmp",
                                  "smalfont.bmp", "text.txt"};

struct Rgb {
    int r, g, b;
    int Brightness() const { return (r + g + b) / 3; }
};

class Velmora : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        RunCommand("cp " + std::string(VELMORA_PROGRAM) + " " + dir.path() + "/");
        for (const char* file : kDataFiles)
            RunCommand("cp " + std::string(VELMORA_DATA_DIR) + "/" + file + " " + dir.path() + "/");
    }

    // Starts the program at 2026-12-06 20:53:05 (a Sunday) with the clock standing still.
    void Start() {
        game = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/faketime", "-f", "2026-12-06 20:53:05",
                                     dir.File("velmora")},
            std::vector<std::string>{"FAKETIME_DONT_FAKE_MONOTONIC=1", "TZ=UTC",
                                     "TMPDIR=" + dir.path(), "SDL_AUDIODRIVER=dummy",
                                     // faketime preloads itself before a sanitizer runtime
                                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"},
            dir.File("output.txt"));
        for (int i = 0; i < 100 && window.empty(); ++i) {
            window = RunCommand("xdotool search --class Kestrel 2>/dev/null | head -n 1");
            if (window.empty()) SleepSeconds(0.1);
        }
        ASSERT_FALSE(window.empty()) << game->Output();
    }

    // A screenshot of the window, decoded.
    void Shoot() {
        std::string file = dir.File("shot.png");
        RunCommand(std::string(X_SCREENSHOT_PATH) + " " + file + " " + window);
        ASSERT_TRUE(ReadImageFile(file.c_str(), kNoColourKey, shot));
        ASSERT_EQ(shot.width, 640);
        ASSERT_EQ(shot.height, 480);
    }

    static Rgb At(const ImageBuffer& image, int x, int y) {
        const uint8_t* p = image.Row(y) + x * 4;
        return {p[0], p[1], p[2]};
    }
    Rgb Screen(int x, int y) const { return At(shot, x, y); }

    // The brightest pixel of a rectangle of the screenshot.
    int Brightest(int x0, int y0, int x1, int y1) const {
        int best = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) best = std::max(best, Screen(x, y).Brightness());
        return best;
    }

    // Escape, held a moment as a person presses it.
    void Keys() {
        RunCommand("xdotool windowfocus --sync " + window + " keydown Escape");
        SleepSeconds(0.15);
        RunCommand("xdotool keyup Escape");
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> game;
    std::string window;
    ImageBuffer shot;
};

TEST_F(Velmora, ShowsBackgroundPanelClockCalendarAndLegendThenEndsOnEscape) {
    Start();
    SleepSeconds(8);  // the hands spin for about three seconds before they meet the time
    Shoot();
    ImageBuffer background;
    ASSERT_TRUE(ReadImageFile(dir.File("iso.2.bmp").c_str(), kNoColourKey, background));

    // The background covers the left part untouched.
    Rgb expected = At(background, 100, 100), seen = Screen(100, 100);
    EXPECT_NEAR(seen.r, expected.r, 3);
    EXPECT_NEAR(seen.g, expected.g, 3);
    EXPECT_NEAR(seen.b, expected.b, 3);

    // The panel on the right darkens the background under it.
    EXPECT_LT(Screen(636, 300).Brightness(), At(background, 636, 300).Brightness() * 0.8);

    // The clock stands in the panel: its box differs from the background almost everywhere.
    int changed = 0;
    for (int y = 20; y < 150; y += 5)
        for (int x = 490; x < 620; x += 5)
            if (std::abs(Screen(x, y).Brightness() - At(background, x, y).Brightness()) > 12) ++changed;
    EXPECT_GT(changed, 27 * 27 / 2);

    // Today, Sunday the 6th, ends the first calendar row in the panel, framed brighter than
    // the 5th beside it.
    EXPECT_GT(Brightest(609, 210, 612, 222), 200);
    EXPECT_LT(Brightest(587, 210, 590, 222), 140);

    // The legend's text lies over the bottom-left corner.
    EXPECT_GT(Brightest(16, 441, 130, 467), Brightest(16, 380, 130, 400) + 60);

    Keys();
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(Velmora, WithoutTheBackgroundPictureTheClearedColourShows) {
    RunCommand("rm " + dir.File("iso.2.bmp"));
    Start();
    SleepSeconds(3);
    Shoot();
    Rgb seen = Screen(100, 100);
    EXPECT_EQ(seen.r + seen.g + seen.b, 0);
    EXPECT_GT(Brightest(609, 210, 612, 222), 200) << "the calendar is still there";
    Keys();
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(Velmora, WithoutItsDataFileItEndsOnTheFirstFrameWithTheError) {
    RunCommand("rm " + dir.File("text.txt"));
    game = std::make_unique<ChildProcess>(std::vector<std::string>{dir.File("velmora")},
                                          std::vector<std::string>{"TMPDIR=" + dir.path()},
                                          dir.File("output.txt"));
    EXPECT_EQ(game->WaitExit(20), 9) << game->Output();
    EXPECT_NE(game->Output().find("Runtime error 9 (array index out of range)"), std::string::npos)
        << game->Output();
}

}  // namespace
}  // namespace kestrel::test
