// The start-up, the window, the end keys, close requests, auto-pause and the end report,
// each checked on the real test game under an X display.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "support/process.h"

namespace kestrel::test {
namespace {

// Each test gets a fresh temporary folder, one child process of the test game and that game's X
// window id, and drives the game from outside through xdotool. Start must run before any helper
// that uses game or window; AnIconBesideTheProgramBecomesTheWindowIcon fills both itself.
class TestGame : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test here talks to an X server, so without one the whole fixture is skipped rather
        // than failed.
        if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    }

    // Starts the game with its error log in our own folder and waits for its window.
    void Start(const std::string& args, bool debugBuild = false,
               const std::vector<std::string>& env = {}) {
        // The debug binary is picked by the flag, and the argument string is split on whitespace.
        // For example, "position 42 7 loop" adds four words after the program path.
        std::vector<std::string> argv = {debugBuild ? TESTGAME_DEBUG_PATH : TESTGAME_PATH};
        std::string word;
        for (std::istringstream in(args); in >> word;) argv.push_back(word);
        // TMPDIR is where the game puts ErrorLog.txt, which is how Log finds it in dir. Caller
        // entries are appended after these two.
        std::vector<std::string> fullEnv = {"TMPDIR=" + dir.path(), "SDL_AUDIODRIVER=dummy"};
        fullEnv.insert(fullEnv.end(), env.begin(), env.end());
        game = std::make_unique<ChildProcess>(argv, fullEnv, dir.File("output.txt"));
        // The "timer " line marks the end of start-up and comes before any frame, so every kind of
        // run prints it.
        ASSERT_TRUE(game->WaitForOutput("timer ", 20)) << game->Output();
        // Runs without "loop" may exit before a window can be searched for, so window stays empty
        // for them.
        if (args.find("loop") == std::string::npos) return;  // a short run may be gone already
        window = FindWindow(game->pid(), 10);
        ASSERT_FALSE(window.empty());
        // Arguments such as waitkey and waitmouse contain "wait". The game then blocks for input
        // before drawing, so "frame 0" may not appear until the test presses something.
        if (args.find("wait") == std::string::npos)
            ASSERT_TRUE(game->WaitForOutput("frame 0", 20)) << game->Output();
    }

    std::string Log() const { return ReadFile(dir.File("ErrorLog.txt")); }
    std::string Title() const { return RunCommand("xdotool getwindowname " + window); }
    // With --sync, xdotool returns only once the focus has actually moved, so the next step sees
    // the new focus.
    void Focus(const std::string& id) { RunCommand("xdotool windowfocus --sync " + id); }
    // Gives the window the focus, then hands it to the root window.
    void LoseFocus() {
        // Focusing the game first makes the later hand-off a real focus loss, even if the game
        // never had the focus.
        Focus(window);
        SleepSeconds(0.3);
        // With --maxdepth 0 the search only matches the root window, and head keeps the first id
        // if several lines come back.
        Focus(RunCommand("xdotool search --maxdepth 0 --name '' | head -n 1"));
        // This gives the game time to handle the focus event and retitle itself before the caller
        // checks.
        SleepSeconds(0.4);
    }
    void Keys(const std::string& keys) {
        Focus(window);
        // The keys are held for 0.15 s so the press spans at least one frame.
        // QuickEscapeTapBetweenFramesStillEnds covers the instant tap instead.
        RunCommand("xdotool keydown " + keys + " && sleep 0.15 && xdotool keyup " + keys);
    }
    // The last "frame K" line the game printed.
    long LastFrame() const {
        std::string out = game->Output();
        // rfind picks the newest frame line. stol stops at the newline after the number, and -1 is
        // returned while no frame has been printed yet.
        size_t at = out.rfind("frame ");
        return at == std::string::npos ? -1 : std::stol(out.substr(at + 6));
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> game;
    std::string window;
};

TEST_F(TestGame, StartsWithTheGameWindowAFreshLogAndTheTimerAtZero) {
    // A leftover log written before start-up must be gone afterwards, which shows the game starts
    // its log afresh.
    WriteFile(dir.File("ErrorLog.txt"), "stale line from the last run\r\n");
    Start("loop");
    EXPECT_EQ(Title(), "velmora.2");
    // The class names the game, so that the desktop tells games apart.
    EXPECT_EQ(RunCommand("xprop -id " + window + " WM_CLASS"), "WM_CLASS(STRING) = \"core_testgame\", \"core_testgame\"");
    std::string geometry = RunCommand("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    EXPECT_EQ(Log().find("stale"), std::string::npos);
    EXPECT_EQ(Log().find("smalfont.bmp"), std::string::npos) << "the optional font sheet is looked for quietly";
    // xprop prints "not found" when the window has no such property at all.
    EXPECT_NE(RunCommand("xprop -id " + window + " _NET_WM_ICON").find("not found"), std::string::npos)
        << "no icon file, no icon";

    std::string out = game->Output();
    // The number follows "timer " and is expected within [0, 250).
    double timer = std::stod(out.substr(out.find("timer ") + 6));
    EXPECT_GE(timer, 0);
    EXPECT_LT(timer, 250) << "the timer should count from the end of the start-up";
    // Cutting TESTGAME_PATH at its last '/' gives the folder holding the program. The game must
    // report that folder as its working directory.
    std::string folder = TESTGAME_PATH;
    folder = folder.substr(0, folder.rfind('/'));
    EXPECT_NE(out.find("cwd " + folder + "\n"), std::string::npos) << out;
}

TEST_F(TestGame, EscapeEndsTheProgramWithExitCodeZero) {
    Start("loop");
    Keys("Escape");
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(TestGame, QuickEscapeTapBetweenFramesStillEnds) {
    Start("loop");
    Focus(window);
    // "key" presses and releases at once, so the whole tap can fall between two frame polls and
    // must still be seen.
    RunCommand("xdotool key Escape");
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(TestGame, CloseRequestEndsTheProgramWithExitCodeZero) {
    Start("loop");
    // The helper program sends the window a close request for the given id.
    RunCommand(std::string(X_CLOSE_REQUEST_PATH) + " " + window);
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(TestGame, WithEscapeDisabledOnlyLeftAltF4Ends) {
    Start("loop noescape");
    Keys("Escape");
    // The pause gives the game several frames to act on Escape before the test checks that it is
    // still running.
    SleepSeconds(0.5);
    EXPECT_TRUE(game->Running());
    Keys("Alt_L+F4");
    EXPECT_EQ(game->WaitExit(10), 0);
}

TEST_F(TestGame, FocusLossPausesTheFrameLoopAndMarksTheTitle) {
    Start("loop");
    LoseFocus();
    EXPECT_EQ(Title(), "velmora.2 <pause>");
    // This frame number is read after LoseFocus has already waited, so the count is taken once the
    // loop has stopped.
    long paused = LastFrame();
    SleepSeconds(0.6);
    EXPECT_EQ(LastFrame(), paused) << "frames went on while paused";

    // Giving the focus back must lift the pause: the title loses its marker and frames resume.
    Focus(window);
    SleepSeconds(0.6);
    EXPECT_EQ(Title(), "velmora.2");
    EXPECT_GT(LastFrame(), paused);
}

TEST_F(TestGame, FocusLossWithoutAutoPauseKeepsRunning) {
    Start("noautopause loop");
    LoseFocus();
    EXPECT_EQ(Title(), "velmora.2");
    long before = LastFrame();
    SleepSeconds(0.5);
    EXPECT_GT(LastFrame(), before);
}

TEST_F(TestGame, WaitKeyReturnsAfterAKeyIsPressedAndReleased) {
    Start("waitkey loop");
    SleepSeconds(0.3);
    // Before any key is pressed, waitkey must still be blocking.
    EXPECT_EQ(game->Output().find("key done"), std::string::npos);
    Keys("a");
    EXPECT_TRUE(game->WaitForOutput("key done", 5));
}

TEST_F(TestGame, WaitMouseReturnsOnAButtonPress) {
    Start("waitmouse loop");
    SleepSeconds(0.3);
    EXPECT_EQ(game->Output().find("mouse done"), std::string::npos);
    Focus(window);
    // The pointer is moved inside the window before clicking, so the press lands on the game.
    RunCommand("xdotool mousemove --window " + window + " 20 20 click 1");
    EXPECT_TRUE(game->WaitForOutput("mouse done", 5));
}

TEST_F(TestGame, EndAndRunStartsTheCommandAndExitsWithZero) {
    Start("frames 1 run " + dir.File("started"));
    EXPECT_EQ(game->WaitExit(10), 0);
    // The started command can run after the game has exited, so the file is polled for up to 50 ×
    // 0.1 s.
    for (int i = 0; i < 50 && !FileExists(dir.File("started")); ++i) SleepSeconds(0.1);
    EXPECT_TRUE(FileExists(dir.File("started")));
}

TEST_F(TestGame, DebugBuildNeitherPausesNorRenamesOnFocusLoss) {
    Start("loop", true);
    LoseFocus();
    EXPECT_EQ(Title(), "velmora.2");
    long before = LastFrame();
    SleepSeconds(0.5);
    EXPECT_GT(LastFrame(), before);
}

// A 2 x 1 24-bit BMP: blue, then red.
std::string TwoPixelIcon() {
    // Writes v as four little-endian bytes.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // Each pixel is three bytes in blue, green, red order, so ff 00 00 is blue and 00 00 ff is
    // red. The 6 bytes are padded to 8 because BMP rows are whole multiples of 4 bytes.
    std::string row("\xff\x00\x00\x00\x00\xff\x00\x00", 8);
    // The file size is 54 + 8 = 62 and the pixels start at 54, after a 40-byte info header for a 2
    // × 1 image. It has 1 plane, 0x18 = 24 bits, no compression and 8 bytes of pixels, and 16 zero
    // bytes leave resolution and palette counts unset.
    return "BM" + le32(54 + 8) + le32(0) + le32(54) + le32(40) + le32(2) + le32(1) +
           std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(8) + std::string(16, '\0') + row;
}

TEST_F(TestGame, AnIconBesideTheProgramBecomesTheWindowIcon) {
    std::string program = dir.File("game");
    // The binary is copied so that icon.bmp can sit beside it; Start always runs TESTGAME_PATH
    // where it lies.
    RunCommand(std::string("cp ") + TESTGAME_PATH + " " + program);
    WriteFile(dir.File("icon.bmp"), TwoPixelIcon());
    game = std::make_unique<ChildProcess>(std::vector<std::string>{program, "loop"},
                                          std::vector<std::string>{"TMPDIR=" + dir.path()},
                                          dir.File("output.txt"));
    ASSERT_TRUE(game->WaitForOutput("frame 0", 20)) << game->Output();
    window = FindWindow(game->pid(), 10);
    ASSERT_FALSE(window.empty());
    // _NET_WM_ICON holds the width and height, then one opaque ARGB word per pixel: 0xff0000ff
    // blue, then 0xffff0000 red, matching the BMP.
    EXPECT_EQ(RunCommand("xprop -id " + window + " -f _NET_WM_ICON 32x ' = $0+' _NET_WM_ICON"),
              "_NET_WM_ICON(CARDINAL) = 0x2, 0x1, 0xff0000ff, 0xffff0000");
    EXPECT_EQ(Log().find("Picture refused"), std::string::npos);
}

TEST_F(TestGame, DebugBuildWritesTheEndReport) {
    Start("position 42 7 loop", true);
    Keys("Escape");
    ASSERT_EQ(game->WaitExit(10), 0);
    std::string log = Log();
    // CRLF line endings match the log's other lines. Here "position 42 7" gives 0, 41, 42, 7. The
    // error test below gives 9, 11, 12, 0 for "position 12 0 error 9", so the second value is one
    // below the given line in both.
    EXPECT_NE(log.find("-End On Line\r\n0\r\n41\r\n42\r\n7\r\n"), std::string::npos) << log;
}

TEST_F(TestGame, ReleaseBuildLeavesNoEndReport) {
    Start("frames 3");
    ASSERT_EQ(game->WaitExit(10), 0);
    EXPECT_EQ(Log().find("-End On Line"), std::string::npos);
}

TEST_F(TestGame, HiddenShowModeLeavesTheWindowUnmapped) {
    // Extra env entries go after TMPDIR and the audio driver, so this setting reaches the game.
    Start("loop", false, {"KESTREL_SHOWMODE=0"});
    std::string info = RunCommand("xwininfo -id " + window);
    // xwininfo still finds the window, but reports it as never shown on screen.
    EXPECT_NE(info.find("IsUnMapped"), std::string::npos) << info;
}

TEST_F(TestGame, SoftwareRendererIsLoggedOnceAndDoesNotBlock) {
    Start("frames 3");
    ASSERT_EQ(game->WaitExit(10), 0);
    std::string log = Log();
    // Under xvfb the GL driver is llvmpipe, so this line is expected exactly once. The search for
    // a second copy starts just past the first.
    size_t first = log.find("OpenGL Software Emulation\r\n");
    ASSERT_NE(first, std::string::npos) << "llvmpipe is a software renderer";
    EXPECT_EQ(log.find("OpenGL Software Emulation", first + 1), std::string::npos);
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

TEST(TestGameEnd, RuntimeErrorInDebugBuildReportsItsCode) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    TempDir dir;
    // "error 9" only records the code, so the run still ends normally and writes the code into the
    // end report.
    ChildProcess game({TESTGAME_DEBUG_PATH, "position", "12", "0", "error", "9"},
                      {"TMPDIR=" + dir.path()}, dir.File("output.txt"));
    ASSERT_EQ(game.WaitExit(20), 0) << "a code only recorded does not fail the end\n" << game.Output();
    EXPECT_NE(ReadFile(dir.File("ErrorLog.txt")).find("-End On Line\r\n9\r\n11\r\n12\r\n0\r\n"),
              std::string::npos);
}

// Without a display the program says so and ends at once, instead of running for ever on a
// driver that shows nothing; such a driver still serves when asked for by name.
TEST(TestGameEnd, WithoutADisplayItEndsAtOnceUnlessAHeadlessDriverIsAsked) {
    // An empty DISPLAY and a display name with no server behind it must both end at once with
    // status 1. Only an explicit SDL_VIDEODRIVER=offscreen runs the frames with no display.
    const struct {
        std::vector<std::string> env;
        int status;
        const char* output;
    } cases[] = {
        {{"DISPLAY=", "WAYLAND_DISPLAY="}, 1, "no display: set DISPLAY or WAYLAND_DISPLAY"},
        {{"DISPLAY=:4242", "WAYLAND_DISPLAY="}, 1, "no display: set DISPLAY or WAYLAND_DISPLAY"},
        {{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"}, 0, "Init OK"},
    };
    // Each case gets its own folder, so no log carries over from one case to the next.
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> env = c.env;
        env.push_back("TMPDIR=" + dir.path());
        // SDL's offscreen driver unloads Mesa when its window closes: the driver's own blocks
        // then sit in unloaded code, which no suppression can name.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        ChildProcess game({TESTGAME_PATH, "frames", "3"}, env, dir.File("output.txt"));
        EXPECT_EQ(game.WaitExit(20), c.status) << c.env[0] << "\n" << game.Output();
        EXPECT_NE(game.Output().find(c.output), std::string::npos) << c.env[0] << "\n" << game.Output();
    }
}

// A 0.1 s tone of 16-bit mono samples at 22050 Hz.
std::string ToneWav() {
    // Writes the low `bytes` bytes of v in little-endian order.
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
        return out;
    };
    std::string samples;
    // There are 2205 samples, which is 0.1 s at 22050 Hz. The square wave switches every 25
    // samples, a 50-sample period (441 Hz), and -8000 is stored through uint16_t as its
    // two's-complement bits.
    for (int i = 0; i < 2205; ++i) samples += le(uint16_t(i % 50 < 25 ? 8000 : -8000), 2);
    // The RIFF size is 36 + data, followed by a 16-byte fmt chunk: PCM (1), 1 channel, 22050 Hz,
    // 44100 bytes/s (22050 × 2), 2-byte blocks and 16 bits.
    return "RIFF" + le(36 + uint32_t(samples.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(uint32_t(samples.size()), 4) +
           samples;
}

// The start-up opens the sound device and the end releases it; without a device the sound
// commands give their no-device answers and the log says why, and the game runs on.
TEST(TestGameEnd, StartUpOpensTheSoundDeviceOrSaysWhySoundIsOff) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    const struct {
        const char* driver;
        const char* output;
        bool logged;
    } cases[] = {
        {"SDL_AUDIODRIVER=disk", "sound 1 768\n", false},
        {"SDL_AUDIODRIVER=no-such-driver", "sound 0 -1\n", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir.File("tone.wav"), ToneWav());
        ChildProcess game({TESTGAME_PATH, "sound", dir.File("tone.wav"), "frames", "3"},
                          {"TMPDIR=" + dir.path(), c.driver, "SDL_DISKAUDIOFILE=" + dir.File("out.raw")},
                          dir.File("output.txt"));
        EXPECT_EQ(game.WaitExit(20), 0) << c.driver << "\n" << game.Output();
        EXPECT_NE(game.Output().find(c.output), std::string::npos) << c.driver << "\n" << game.Output();
        // The no-device line must appear in the log exactly when the case expects sound to be off.
        EXPECT_EQ(ReadFile(dir.File("ErrorLog.txt")).find("No sound device: ") != std::string::npos, c.logged)
            << c.driver;
    }
}

// A runtime error is never reported as success: the exit status carries the code (1 where
// the code does not fit), and one line on standard error and in the log says what happened.
TEST(TestGameEnd, RuntimeErrorsEndWithTheirCodeAndOneLineSayingWhy) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display";
    // A process exit status only holds 0–255, so codes such as 300 and fractional ones such as 2.5
    // end with status 1. The message still names the real code.
    const struct {
        const char* args;
        int status;
        const char* line;
    } cases[] = {
        {"position 12 0 raise 9", 9, "Runtime error 9 (array index out of range) at line 12"},
        {"raise 3", 3, "Runtime error 3 (a file could not be read or written)"},
        {"position 5 2 raise 7", 7, "Runtime error 7 (bad channel number or no storage) at line 5, marker 2"},
        {"raise 300", 1, "Runtime error 300 (runtime error)"},
        {"raise 2.5", 1, "Runtime error 2.5 (runtime error)"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::vector<std::string> command = {TESTGAME_PATH};
        std::istringstream words(c.args);
        for (std::string word; words >> word;) command.push_back(word);
        ChildProcess game(command, {"TMPDIR=" + dir.path()}, dir.File("output.txt"));
        EXPECT_EQ(game.WaitExit(20), c.status) << c.args << "\n" << game.Output();
        std::string expected = std::string(c.line);
        // Standard output lines end in "\n", while the log uses "\r\n", so each is searched with
        // its own ending.
        EXPECT_NE(game.Output().find(expected + "\n"), std::string::npos) << c.args << "\n" << game.Output();
        std::string log = ReadFile(dir.File("ErrorLog.txt"));
        EXPECT_NE(log.find(expected + "\r\n"), std::string::npos) << c.args << "\n" << log;
        // TESTGAME_PATH is the release build, so the end report must be absent even though a
        // runtime error occurred.
        EXPECT_EQ(log.find("-End On Line"), std::string::npos) << "release builds write no end report";
    }
}

}  // namespace
}  // namespace kestrel::test
