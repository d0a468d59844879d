// Running an example as its player meets it: the program and its data files copied into a
// fresh folder, started under the virtual display, keys and mouse from xdotool, and
// screenshots of its window read back pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx2d/image_c.h"
#include "support/process.h"

namespace kestrel::test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline bool Near(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class ExampleGame : public ::testing::Test {
protected:
    static constexpr double kPatienceSeconds = 30;   // for what a healthy run shows within a second
    static constexpr double kPollSeconds = 0.1;

    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }
    void TearDown() override {
        if (HasFailure() && game)
            ADD_FAILURE() << "the program said:\n" << game->Output() << "\nits error log:\n"
                          << ReadFile(tmp.File("ErrorLog.txt"));
    }

    // Copies the example's program and the named files from its build folder, then starts it.
    void Start(const std::string& example, const std::vector<std::string>& files,
               const std::vector<std::string>& environment = {}) {
        const std::string from = std::string(EXAMPLES_DIR) + "/" + example + "/";
        RunCommand("cp " + from + example + " " + dir.path() + "/");
        for (const std::string& file : files) RunCommand("cp " + from + file + " " + dir.path() + "/");
        std::vector<std::string> env = environment;
        for (const char* fallback : {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"})
            if (!Names(environment, fallback)) env.push_back(fallback);
        env.push_back("TMPDIR=" + tmp.path());
        game = std::make_unique<ChildProcess>(std::vector<std::string>{dir.File(example)}, env,
                                              dir.File("output.txt"));
        window = FindWindow(game->pid(), 20);
        ASSERT_FALSE(window.empty()) << game->Output();
    }

    // Whether the list sets the variable that `assignment` sets.
    static bool Names(const std::vector<std::string>& list, const std::string& assignment) {
        const std::string name = assignment.substr(0, assignment.find('=') + 1);
        for (const std::string& entry : list)
            if (entry.compare(0, name.size(), name) == 0) return true;
        return false;
    }

    // A screenshot of the window, decoded; false while the window cannot be shot (not yet
    // shown on the screen).
    bool TryShoot() {
        const std::string file = dir.File("window.png");
        std::remove(file.c_str());
        RunCommand(std::string(X_SCREENSHOT_PATH) + " " + file + " " + window + " 2>/dev/null");
        return ReadImageFile(file.c_str(), kNoColourKey, shot) && shot.width == 640 && shot.height == 480;
    }
    void Shoot() { ASSERT_TRUE(TryShoot()) << "no screenshot of the window"; }

    static Rgb PixelOf(const ImageBuffer& image, int x, int y) {
        const uint8_t* p = image.Row(y) + x * 4;
        return {p[0], p[1], p[2]};
    }
    // A pixel of the last screenshot; an impossible colour outside it.
    Rgb Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return {-1, -1, -1};
        return PixelOf(shot, x, y);
    }

    // Shoots until the condition holds on a screenshot; false when it never did.
    bool ShowsSoon(const std::function<bool()>& condition) {
        for (double waited = 0; waited < kPatienceSeconds; waited += kPollSeconds) {
            if (TryShoot() && condition()) return true;
            SleepSeconds(kPollSeconds);
        }
        return false;
    }

    static bool HappensSoon(const std::function<bool()>& condition) {
        for (double waited = 0; waited < kPatienceSeconds; waited += kPollSeconds) {
            if (condition()) return true;
            SleepSeconds(kPollSeconds);
        }
        return condition();
    }

    void Xdotool(const std::string& arguments) {
        RunCommand("xdotool windowfocus --sync " + window + " " + arguments);
    }
    void KeyDown(const std::string& key) { Xdotool("keydown " + key); }
    void KeyUp(const std::string& key) { RunCommand("xdotool keyup " + key); }
    // A key held a moment, as a person presses it.
    void Tap(const std::string& key) {
        KeyDown(key);
        SleepSeconds(0.15);
        KeyUp(key);
    }
    void MoveMouse(int x, int y) {
        Xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void Click(int x, int y) {
        MoveMouse(x, y);
        SleepSeconds(0.1);
        Xdotool("mousedown 1");
        SleepSeconds(0.15);
        RunCommand("xdotool mouseup 1");
    }

    // Escape ends every example: its exit status.
    int EndWithEscape() {
        Tap("Escape");
        return game->WaitExit(20);
    }

    TempDir dir;   // the program's folder
    TempDir tmp;   // its temporary folder: the error log, unpacked archive entries
    std::unique_ptr<ChildProcess> game;
    std::string window;
    ImageBuffer shot;
};

}  // namespace kestrel::test
