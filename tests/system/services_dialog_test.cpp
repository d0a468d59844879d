// FileDialog: the filter text as the chooser gets it, zenity's real chooser on a virtual display
// of the test's own (answered with xdotool), the window out of full screen meanwhile, the
// desktop portal's protocol against a stand-in portal on a private session bus, and the fall
// back from portal to zenity to "NO_FILE".
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "files/files_fixture.h"
#include "kestrel.h"
#include "platform/dialog.h"
#include "platform/posix/posix_c.h"
#include "render/renderer_c.h"
#include "system/services_c.h"

namespace kestrel {
namespace {

constexpr char kXvfb[] = "/usr/bin/Xvfb";
constexpr char kDbusDaemon[] = "/usr/bin/dbus-daemon";
constexpr double kFirstKeysDelaySeconds = 1.0;  // zenity takes keys about a second after it shows
constexpr double kRetrySeconds = 3.0;

TEST(DialogFilters, DescriptionsAndPatternListsInTurn) {
    struct Case {
        const char* filter;
        std::vector<platform::FileFilter> filters;
    };
    const Case cases[] = {
        {"Images|*.bmp;*.png|All|*.*", {{"Images", {"*.bmp", "*.png"}}, {"All", {"*"}}}},
        {"Just a description", {{"Just a description", {}}}},
        {"Text|*.txt|Orphan", {{"Text", {"*.txt"}}, {"Orphan", {}}}},
        {"Text|*.txt||All|*.*", {{"Text", {"*.txt"}}}},
        {"Spaced| *.a ; ;*.b |", {{"Spaced", {"*.a", "*.b"}}}},
        {"", {}},
        {"|*.txt", {}},
    };
    for (const Case& c : cases) {
        std::vector<platform::FileFilter> filters = DialogFilters(c.filter);
        ASSERT_EQ(filters.size(), c.filters.size()) << c.filter;
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].name, c.filters[i].name) << c.filter;
            EXPECT_EQ(filters[i].patterns, c.filters[i].patterns) << c.filter;
        }
    }
    // The filter text is cut at 1023 bytes, as its buffer holds.
    std::string longFilter = "Long|" + std::string(1100, 'x');
    ASSERT_EQ(DialogFilters(longFilter.c_str()).size(), 1u);
    EXPECT_EQ(DialogFilters(longFilter.c_str())[0].patterns[0].size(), 1023u - 5);
}

TEST(DialogFilters, ChooserGlobsMatchLettersOfEitherCase) {
    EXPECT_EQ(platform::CaseBlindGlob("*.png"), "*.[pP][nN][gG]");
    EXPECT_EQ(platform::CaseBlindGlob("A?_9*"), "[aA]?_9*");
    EXPECT_EQ(platform::CaseBlindGlob("[x].txt"), "[[][xX]].[tT][xX][tT]");
}

// A child program that prints a line the test waits for; killed when the object goes.
class Helper {
public:
    Helper(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& output,
           const std::string& linePattern)
        : process(argv, env, output) {
        std::regex pattern(linePattern);
        std::smatch match;
        for (int attempt = 0; attempt < 200; ++attempt) {
            std::string text = process.Output();
            if (std::regex_search(text, match, pattern)) {
                line = match[1];
                return;
            }
            test::SleepSeconds(0.05);
        }
    }
    std::string line;  // what the pattern's group found; empty when it never showed

private:
    test::ChildProcess process;
};

// An environment variable set for the test's life and put back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name(name) {
        if (const char* old = getenv(name)) oldValue = std::make_unique<std::string>(old);
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (oldValue)
            setenv(name, oldValue->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::unique_ptr<std::string> oldValue;
};

// A virtual display of the test program's own, so that no other program's window takes the
// keys meant for the chooser, the size of the game window so that full screen is a real mode
// there. It serves the program to its end: a window system connection, once made, stays.
std::string PrivateDisplay() {
    static std::unique_ptr<Helper> server;
    static const std::string name = [] {
        std::string tools = test::RunCommand("command -v zenity >/dev/null && command -v xdotool >/dev/null && echo yes");
        if (access(kXvfb, X_OK) != 0 || tools != "yes") return std::string();
        static test::TempDir folder;  // for its log, kept as long as the server
        server = std::make_unique<Helper>(
            std::vector<std::string>{kXvfb, "-displayfd", "1", "-screen", "0", "640x480x24", "-noreset", "-nolisten",
                                     "tcp"},
            std::vector<std::string>{}, folder.File("xvfb.txt"), "(?:^|\\n)(\\d+)\\n");
        return server->line.empty() ? std::string() : ":" + server->line;
    }();
    return name;
}

class FileDialogTest : public test::FilesTest {
protected:
    test::TempTmpdir tmpdir;  // the error log goes there
    std::string startFolder;

    std::string oldFolder;

    void SetUp() override {
        FilesTest::SetUp();
        oldFolder = CurrentFolder();
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(std::filesystem::create_directory(Path("start")));
        startFolder = Path("start");
        ASSERT_EQ(chdir(startFolder.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(oldFolder.c_str()), 0);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        FilesTest::TearDown();
    }

    // From here on the program's windows and helpers use the private display.
    bool OwnDisplay() {
        if (PrivateDisplay().empty()) return false;
        setenv("DISPLAY", PrivateDisplay().c_str(), 1);
        return true;
    }

    // A session bus of our own; with a portal stand-in on it when portalArguments are given.
    std::unique_ptr<Helper> bus, portal;
    bool OwnBus(const std::vector<std::string>& portalArguments) {
        if (access(kDbusDaemon, X_OK) != 0) return false;
        bus = std::make_unique<Helper>(
            std::vector<std::string>{kDbusDaemon, "--session", "--nofork", "--print-address=1"},
            std::vector<std::string>{}, Path("bus.txt"), "(unix:[^\\n]+)\\n");
        if (bus->line.empty()) return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->line.c_str(), 1);
        if (portalArguments.empty()) return true;
        std::vector<std::string> argv = {KESTREL_FAKE_PORTAL};
        argv.insert(argv.end(), portalArguments.begin(), portalArguments.end());
        portal = std::make_unique<Helper>(argv, std::vector<std::string>{}, Path("portal.txt"), "(ready)");
        return !portal->line.empty();
    }

    std::string CurrentFolder() const { return std::filesystem::current_path().string(); }
};

// Types into zenity's chooser (a path and Enter, or Escape) until the dialog has returned:
// keys sent before GTK takes them are lost, so the same keys go again every few seconds.
class ChooserDriver {
public:
    explicit ChooserDriver(std::vector<std::string> keySteps, std::function<void()> whenShown = nullptr)
        : steps(std::move(keySteps)), onChooserShown(std::move(whenShown)) {
        thread = std::thread([this] { Drive(); });
    }
    ~ChooserDriver() {
        done = true;
        thread.join();
    }
    std::atomic<bool> done{false};

private:
    void Drive() {
        while (!done) {
            std::string window =
                test::RunCommand("xdotool search --onlyvisible --classname zenity 2>/dev/null | head -n 1");
            if (window.empty()) {
                test::SleepSeconds(0.1);
                continue;
            }
            if (!sawChooser) {
                sawChooser = true;
                if (onChooserShown) onChooserShown();
                test::SleepSeconds(kFirstKeysDelaySeconds);
            }
            test::RunCommand("xdotool windowfocus --sync " + window + " 2>/dev/null");
            for (const std::string& step : steps) test::RunCommand("xdotool " + step + " 2>/dev/null");
            for (double waited = 0; waited < kRetrySeconds && !done; waited += 0.1) test::SleepSeconds(0.1);
        }
    }
    std::vector<std::string> steps;
    std::function<void()> onChooserShown;
    bool sawChooser = false;
    std::thread thread;
};

std::vector<std::string> TypePath(const std::string& path, bool save) {
    std::vector<std::string> steps;
    if (!save) steps.push_back("key ctrl+l");
    steps.push_back("key ctrl+a");
    steps.push_back("type --delay 20 '" + path + "'");
    // The first Return may only take the entry's completion (inline, or a list that pops up
    // as the name is typed); the second then answers. Once answered, a Return reaches nothing.
    steps.push_back("key Return");
    steps.push_back("sleep 0.5");
    steps.push_back("key Return");
    return steps;
}

ValueString AnswerWith(std::vector<std::string> steps, double save, const char* filter) {
    ChooserDriver driver(std::move(steps));
    ValueString answer = FileDialog(save, filter);
    driver.done = true;
    return answer;
}

TEST_F(FileDialogTest, ZenityOpensAnExistingFileAndTheFolderStaysTheSame) {
    if (!OwnDisplay()) GTEST_SKIP() << "needs Xvfb, zenity and xdotool";
    std::string wanted = Path("picked file.txt");
    test::WriteFile(wanted, "x");
    ValueString answer = AnswerWith(TypePath(wanted, false), 0, "Text|*.txt|All|*.*");
    EXPECT_STREQ(answer.CStr(), wanted.c_str());
    EXPECT_EQ(CurrentFolder(), startFolder);
}

TEST_F(FileDialogTest, ZenitySavesUnderANewName) {
    if (!OwnDisplay()) GTEST_SKIP() << "needs Xvfb, zenity and xdotool";
    std::string wanted = Path("new name.dat");
    ValueString answer = AnswerWith(TypePath(wanted, true), 1, "Data|*.dat");
    EXPECT_STREQ(answer.CStr(), wanted.c_str());
    EXPECT_FALSE(test::FileExists(wanted));
    EXPECT_EQ(CurrentFolder(), startFolder);
}

TEST_F(FileDialogTest, CancellingAnswersNoFile) {
    if (!OwnDisplay()) GTEST_SKIP() << "needs Xvfb, zenity and xdotool";
    for (double save : {0.0, 1.0}) {
        ValueString answer = AnswerWith({"key Escape"}, save, "Only a description");
        EXPECT_STREQ(answer.CStr(), "NO_FILE") << "save " << save;
    }
    EXPECT_EQ(test::ReadFile(tmpdir.File("ErrorLog.txt")), "");
}

// Full screen is left before the chooser shows and taken again once it has answered; every
// switch resets the drawing state, which the test counts.
std::atomic<int> drawingResets{0};

TEST_F(FileDialogTest, FullScreenIsLeftForTheChooserAndTakenAgainAfter) {
    if (!OwnDisplay()) GTEST_SKIP() << "needs Xvfb, zenity and xdotool";
    struct RendererInUse {
        OpenGLDurudozi renderer{WindowLifecycle{{}, {[] { ++drawingResets; }}}};
        RendererInUse() { Renderer = &renderer; }
        ~RendererInUse() { Renderer = nullptr; }
    } game;
    ASSERT_TRUE(game.renderer.CreateGLWindow(640, 480, 0, 60, 0));
    ASSERT_TRUE(game.renderer.EnterFullscreen());
    drawingResets = 0;
    std::atomic<int> resetsWhileShown{-1};
    {
        ChooserDriver driver({"key Escape"}, [&] { resetsWhileShown = drawingResets.load(); });
        EXPECT_STREQ(FileDialog(0, "").CStr(), "NO_FILE");
        driver.done = true;
    }
    EXPECT_EQ(resetsWhileShown, 1);
    EXPECT_EQ(drawingResets, 2);
    EXPECT_TRUE(game.renderer.isFullscreen);
}

TEST_F(FileDialogTest, ThePortalGetsTheFiltersAndFolderAndItsAnswerBecomesAPath) {
    std::string record = Path("portal-calls.txt");
    if (!OwnBus({record, "--answer", "file:///tmp/some%20folder/a%5Cb.txt"})) GTEST_SKIP() << "needs dbus-daemon";
    EXPECT_STREQ(FileDialog(0, "Images|*.bmp;*.PNG|All|*.*").CStr(), "/tmp/some folder/a/b.txt");
    EXPECT_STREQ(FileDialog(1, "Just a description").CStr(), "/tmp/some folder/a/b.txt");
    EXPECT_EQ(test::ReadFile(record),
              "method OpenFile\ntitle Open File\nfolder " + startFolder +
                  "\nfilter Images: 0/*.[bB][mM][pP] 0/*.[pP][nN][gG]\nfilter All: 0/*\n"
                  "method SaveFile\ntitle Save File\nfolder " + startFolder + "\nfilter Just a description:\n");
    EXPECT_EQ(CurrentFolder(), startFolder);
}

TEST_F(FileDialogTest, TheChosenPathComesInTheGamesCodePage) {
    if (!OwnBus({Path("portal-calls.txt"), "--answer", "file:///tmp/K%C3%BCche/%E2%82%AC.txt"}))
        GTEST_SKIP() << "needs dbus-daemon";
    EXPECT_STREQ(FileDialog(0, "").CStr(), "/tmp/K\xFC" "che/\x80.txt");
}

TEST_F(FileDialogTest, CancellingThePortalAnswersNoFile) {
    if (!OwnBus({Path("portal-calls.txt"), "--cancel"})) GTEST_SKIP() << "needs dbus-daemon";
    EXPECT_STREQ(FileDialog(0, "All|*.*").CStr(), "NO_FILE");
    EXPECT_EQ(test::ReadFile(tmpdir.File("ErrorLog.txt")), "");
}

// A bus that holds no portal, or a bus address that leads nowhere: zenity answers instead.
TEST_F(FileDialogTest, WithoutAPortalZenityAnswers) {
    if (!OwnDisplay()) GTEST_SKIP() << "needs Xvfb, zenity and xdotool";
    std::string wanted = Path("fallback.txt");
    test::WriteFile(wanted, "x");
    if (OwnBus({})) EXPECT_STREQ(AnswerWith(TypePath(wanted, false), 0, "").CStr(), wanted.c_str()) << "empty bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Path("no-bus-here")).c_str(), 1);
    EXPECT_STREQ(AnswerWith(TypePath(wanted, false), 0, "").CStr(), wanted.c_str()) << "no bus";
}

// The caller's tick runs while the user decides: here the user (portal or xdotool) answers
// only once a tick has left its mark, so without ticks the chooser would never return.
std::string& TickMark() {
    static std::string path;
    return path;
}

void MarkTick() { test::WriteFile(TickMark(), "ticked"); }

bool WaitForTickMark() {
    for (int i = 0; i < 600 && !test::FileExists(TickMark()); ++i) test::SleepSeconds(0.1);
    return test::FileExists(TickMark());
}

TEST_F(FileDialogTest, TheCallersTickRunsWhileTheUserDecides) {
    TickMark() = Path("portal-tick");
    std::string path;
    if (OwnBus({Path("portal-calls.txt"), "--cancel", "--after", TickMark()}))
        EXPECT_EQ(platform::ChooseFile(false, {}, startFolder, MarkTick, &path), platform::ChooserAnswer::Cancelled);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!OwnDisplay()) GTEST_SKIP() << "needs Xvfb, zenity and xdotool";
    TickMark() = Path("zenity-tick");
    ChooserDriver driver({"key Escape"}, [] { EXPECT_TRUE(WaitForTickMark()); });
    EXPECT_EQ(platform::ChooseFile(true, {}, startFolder, MarkTick, &path), platform::ChooserAnswer::Cancelled);
    driver.done = true;
}

TEST_F(FileDialogTest, WithoutAnyChooserItAnswersNoFileAndSaysSo) {
    ScopedVariable noPrograms("PATH", Path("empty-path"));
    ScopedVariable someDisplay("DISPLAY", ":0");
    EXPECT_STREQ(FileDialog(0, "All|*.*").CStr(), "NO_FILE");
    std::string log = test::ReadFile(tmpdir.File("ErrorLog.txt"));
    EXPECT_NE(log.find("FileDialog: no file chooser"), std::string::npos) << log;
    EXPECT_EQ(CurrentFolder(), startFolder);
}

}  // namespace
}  // namespace kestrel
