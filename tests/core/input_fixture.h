// The test game started as a real process for the input tests, with helpers that send it
// keys and mouse actions through xdotool and read what it printed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace kestrel::test {

class InputGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    // Starts the game and waits until it runs its frames (or, for "typing", its text entry).
    void Start(const std::string& args) {
        std::vector<std::string> argv = {TESTGAME_PATH};
        std::string word;
        for (std::istringstream in(args); in >> word;) argv.push_back(word);
        game = std::make_unique<ChildProcess>(
            argv, std::vector<std::string>{"TMPDIR=" + dir.path(), "SDL_AUDIODRIVER=dummy"},
            dir.File("output.txt"));
        ASSERT_TRUE(game->WaitForOutput("timer ", 20)) << game->Output();
        window = FindWindow(game->pid(), 10);
        ASSERT_FALSE(window.empty());
        bool typing = args.find("input") != std::string::npos;
        ASSERT_TRUE(game->WaitForOutput(typing ? "typing" : "frame 0", 20)) << game->Output();
        RunCommand("xdotool windowfocus --sync " + window);
        SleepSeconds(0.2);
    }

    void Xdotool(const std::string& args) { RunCommand("xdotool " + args); }
    // Sends the keys one at a time (xdotool key names), each once the game has taken the one
    // before: the game (started with "swaps") must have swapped its buffers a few times after
    // the key went out. A key is read by the first frame after it arrives and taken by the
    // game after the next swap; one more covers the printing thread's lag. Keys sent faster
    // than frames could share one frame, and of two keys down together KeyChar gives only one.
    static constexpr unsigned long long kSwapsPerKey = 4;
    void KeysOneByOne(const std::string& keys) {
        std::istringstream in(keys);
        for (std::string key; in >> key;) {
            Xdotool("key " + key);
            WaitSwaps(kSwapsPerKey);
        }
    }
    // Waits until the game (started with "swaps") has swapped its buffers this many more times.
    void WaitSwaps(unsigned long long swaps) {
        constexpr double kPollSeconds = 0.005, kTimeoutSeconds = 5;
        unsigned long long target = LastSwapCount() + swaps;
        for (double waited = 0; LastSwapCount() < target; waited += kPollSeconds) {
            ASSERT_LT(waited, kTimeoutSeconds) << "the game stopped swapping: " << game->Output();
            SleepSeconds(kPollSeconds);
        }
    }
    unsigned long long LastSwapCount() const {
        std::vector<std::string> counts = Lines("swaps ");
        return counts.empty() ? 0 : std::stoull(counts.back());
    }
    // Types the text (UTF-8, no single quote) as X key events, the given milliseconds apart.
    void Type(const std::string& text, int delayMs) {
        RunCommand("LC_ALL=C.UTF-8 xdotool type --delay " + std::to_string(delayMs) + " -- '" + text + "'");
    }
    // Presses the keys, holds them for a while, then releases them.
    void Hold(const std::string& keys, double seconds = 0.3) {
        Xdotool("keydown " + keys + " sleep " + std::to_string(seconds) + " keyup " + keys);
    }
    // Lets the game run a few frames and print what it saw.
    void Settle() { SleepSeconds(0.3); }

    // The lines the game printed that start with the prefix, prefix removed.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        std::istringstream in(game->Output());
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }
    std::string Joined(const std::string& prefix) const {
        std::string all;
        for (const std::string& line : Lines(prefix)) all += (all.empty() ? "" : ",") + line;
        return all;
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> game;
    std::string window;
};

}  // namespace kestrel::test
