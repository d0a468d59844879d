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
