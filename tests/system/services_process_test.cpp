// RunProcess and the command line: splitting by the Windows rules, quoting that splits back the
// same, real child programs (arguments never seen by a shell, exit codes, signals, no zombie,
// no inherited descriptor), the window pumped while waiting, and CommandLineText of a game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "kestrel.h"
#include "services_fixture.h"
#include "system/services_c.h"

namespace kestrel {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandLineSplit, FollowsTheWindowsRules) {
    struct Case {
        const char* line;
        Arguments parts;
    };
    // The first word takes backslashes literally and its quotes only toggle, so C:\dir\"quoted
    // part"\x.exe keeps every backslash. In later words, 2n backslashes before a quote give n
    // backslashes and the quote toggles, while 2n+1 give n and a literal quote; other backslashes
    // stay. Inside quotes, "" is a literal quote. A quote mid-word joins the parts, an unclosed
    // quote runs to the end, and shell characters are plain text.
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog \t a  ", {"prog", "a"}},
        {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {"C:\\dir\\\"quoted part\"\\x.exe", {"C:\\dir\\quoted part\\x.exe"}},
        {"prog \"two words\" \"\"", {"prog", "two words", ""}},
        {"prog a\\\\b \\server\\share", {"prog", "a\\\\b", "\\server\\share"}},
        {"prog \\\"quote\\\"", {"prog", "\"quote\""}},
        {"prog \"a\\\\\" b", {"prog", "a\\", "b"}},
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        {"prog \"in \"\"quotes\"\" still\"", {"prog", "in \"quotes\" still"}},
        {"prog ab\"c d\"ef", {"prog", "abc def"}},
        {"prog \"unterminated arg", {"prog", "unterminated arg"}},
        {"prog $(touch x) ; echo | cat > y &", {"prog", "$(touch", "x)", ";", "echo", "|", "cat", ">", "y", "&"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.parts) << c.line;
}

TEST(CommandLineSplit, QuotedArgumentsSplitBackTheSame) {
    const Arguments lists[] = {
        {"plain", "two words", "", "tab\there", "quote\"inside", "trailing\\", "\\\"mixed\\\\\""},
        {"\\\\server\\share\\", "\"", "\"\"", "a\\\\\\b"},
        {},
    };
    for (const Arguments& list : lists) {
        std::vector<const char*> pointers;
        for (const std::string& argument : list) pointers.push_back(argument.c_str());
        std::string line = QuoteArguments(static_cast<int>(pointers.size()), pointers.data());
        // Each list is quoted into one line and must split back to the same list, empty arguments
        // and trailing backslashes included.
        EXPECT_EQ(SplitArguments(line), list) << line;
    }
    const char* simple[] = {"a", "b c", ""};
    // Only arguments that need it get quotes: b c for its space, and the empty one so that it is
    // not lost.
    EXPECT_EQ(QuoteArguments(3, simple), "a \"b c\" \"\"");

    // Random arguments over the bytes the rules care about.
    std::mt19937 random(12345);
    // A fixed seed repeats the same 2000 lists on every run: up to 3 arguments of up to 7
    // characters each, drawn from letters, space, tab, quote and backslash, the characters quoting
    // has to handle.
    const char alphabet[] = {'a', ' ', '\t', '"', '\\', 'b'};
    for (int round = 0; round < 2000; ++round) {
        Arguments list(random() % 4);
        for (std::string& argument : list)
            for (int n = static_cast<int>(random() % 8); n > 0; --n) argument += alphabet[random() % sizeof alphabet];
        std::vector<const char*> pointers;
        for (const std::string& argument : list) pointers.push_back(argument.c_str());
        std::string line = QuoteArguments(static_cast<int>(pointers.size()), pointers.data());
        ASSERT_EQ(SplitArguments(line), list) << line;
    }
}

class RunProcessTest : public test::FilesTest {};

// Every process whose parent we are, running or ended and not reaped.
std::set<int> ChildrenOfOurs() {
    std::set<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string stat = test::ReadFile(entry.path().string() + "/stat");
        // The command name in stat is in parentheses and may itself hold spaces or a ')', so the
        // state letter and the parent id are read after the last ')'.
        size_t afterName = stat.rfind(')');
        if (afterName == std::string::npos) continue;
        int parent = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + afterName + 1, " %c %d", &state, &parent) == 2 && parent == getpid())
            children.insert(std::stoi(entry.path().filename().string()));
    }
    return children;
}

TEST_F(RunProcessTest, ArgumentsReachTheProgramVerbatimAndNoShellSeesThem) {
    std::string out = Path("args.txt");
    std::string trap = Path("trap");
    std::string line = "sh -c \"printf '%s\\n' \\\"$@\\\" > " + out + "\" sh \"two words\" $(touch\\ " + trap +
                       ") ';' \"a\\\"b\" * `id`";
    double code = -1;
    EXPECT_EQ(RunProcess(line.c_str(), 1, 1, code), 1);
    EXPECT_EQ(code, 0);
    // One line per argument comes back unchanged, and there is no trap file: nothing in the line
    // was expanded or run.
    EXPECT_EQ(test::ReadFile(out), "two words\n$(touch\\\n" + trap + ")\n';'\na\"b\n*\n`id`\n");
    EXPECT_FALSE(test::FileExists(trap));
}

TEST_F(RunProcessTest, WaitingGivesTheExitCodeAndASignalGives128Plus) {
    struct Case {
        const char* line;
        double code;
    };
    const Case cases[] = {
        {"sh -c \"exit 7\"", 7},
        {"sh -c \"exit 0\"", 0},
        {"\\bin\\sh -c \"exit 3\"", 3},
        {"sh -c \"kill -TERM $$\"", 128 + 15},
        {"sh -c \"kill -KILL $$\"", 128 + 9},
    };
    for (const Case& c : cases) {
        double code = -1;
        EXPECT_EQ(RunProcess(c.line, 1, 0, code), 1) << c.line;
        EXPECT_EQ(code, c.code) << c.line;
    }
}

TEST_F(RunProcessTest, AProgramPathWithSpacesRunsWhenQuoted) {
    std::string folder = Path("my tools");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string script = folder + "/run me.sh";
    test::WriteFile(script, "#!/bin/sh\nexit $1\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    double code = -1;
    // The quotes keep the folder and file name with spaces as one word; 42 reaches the script as
    // $1 and becomes its exit code.
    EXPECT_EQ(RunProcess(("\"" + script + "\" 42").c_str(), 1, 1, code), 1);
    EXPECT_EQ(code, 42);
}

TEST_F(RunProcessTest, WithoutWaitingItAnswersAtOnceAndLeavesTheCodeAt0) {
    std::string started = Path("started");
    double code = -1;
    EXPECT_EQ(RunProcess(("sh -c \"touch " + started + "; exit 5\"").c_str(), 0, 1, code), 1);
    EXPECT_EQ(code, 0);
    // Polls up to 200 times at 0.05 s, 10 s in all, for the child to show that it ran although no
    // one waited.
    for (int i = 0; i < 200 && !test::FileExists(started); ++i) test::SleepSeconds(0.05);
    EXPECT_TRUE(test::FileExists(started));
}

TEST_F(RunProcessTest, AProgramThatCannotStartAnswers0AndLeavesNoProcess) {
    std::set<int> before = ChildrenOfOurs();
    std::string notExecutable = Path("plain.txt");
    test::WriteFile(notExecutable, "text");
    // The lines cover a name that is not found, a missing path, a file without execute permission,
    // an empty or blank line, and an empty program name before an argument.
    const std::string lines[] = {"no-such-program-kestrel", Path("missing/prog"), notExecutable, "", "   ",
                                 "\"\" arg"};
    for (const std::string& line : lines) {
        double code = 99;
        EXPECT_EQ(RunProcess(line.c_str(), 1, 1, code), 0) << line;
        EXPECT_EQ(code, 0) << line;
    }
    // No child of ours is left, not even a finished one waiting to be reaped.
    std::set<int> after = ChildrenOfOurs();
    for (int pid : before) after.erase(pid);
    // The message, with *after.begin(), is only built when the expectation fails, that is, when
    // after is not empty.
    EXPECT_TRUE(after.empty()) << "a new child process " << *after.begin();
}

TEST_F(RunProcessTest, TheProgramInheritsNoDescriptorOfOurs) {
    int descriptor = open(Path("held").c_str(), O_WRONLY | O_CREAT, 0644);
    // The descriptor is 3 or above, so it is not a standard stream the child gets anyway.
    ASSERT_GE(descriptor, 3);
    // The child exits 1 if the same descriptor number is open in it; the file was opened without
    // O_CLOEXEC, so only RunProcess can keep it out.
    std::string line = "sh -c \"[ -e /proc/self/fd/" + std::to_string(descriptor) + " ] && exit 1 || exit 0\"";
    double code = -1;
    EXPECT_EQ(RunProcess(line.c_str(), 1, 1, code), 1);
    EXPECT_EQ(code, 0);
    close(descriptor);
}

#ifdef X_CLOSE_REQUEST_PATH
// The child sends our window a close request and ends once the pumped event queue has shown
// it; without pumping it would give up after a minute with code 1.
TEST_F(RunProcessTest, TheWindowKeepsPumpingWhileWaiting) {
    if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    std::string flag = Path("close-seen");
    test::PumpedWindow window(flag);
    ASSERT_TRUE(window.opened);
    ASSERT_FALSE(window.windowId.empty());
    // The close request goes to our window, then the script checks for the flag every 0.1 s and
    // gives up with 1 after 600 tries. The flag only appears when RunProcess pumps the window's
    // events while it waits.
    std::string script = std::string(X_CLOSE_REQUEST_PATH) + " " + window.windowId + "; i=0; while [ ! -e " +
                         flag + " ]; do i=$((i+1)); [ $i -gt 600 ] && exit 1; sleep 0.1; done";
    double code = -1;
    EXPECT_EQ(RunProcess(("sh -c \"" + script + "\"").c_str(), 1, 1, code), 1);
    EXPECT_EQ(code, 0);
}
#endif

// The runtime's entry keeps the game's arguments so that they split back the same.
TEST(CommandLineText, AGameSeesItsArgumentsQuotedWhereNeeded) {
    if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    test::TempDir dir;
    const Arguments arguments = {"plain", "two words", "", "quote\"inside", "back\\slash\\", "tab\there"};
    Arguments argv = {KESTREL_SERVICES_GAME};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // SDL's dummy audio driver lets the game start without a sound device.
    test::ChildProcess game(argv, {"SDL_AUDIODRIVER=dummy"}, dir.File("out.txt"));
    ASSERT_EQ(game.WaitExit(60), 0) << game.Output();
    std::string output = game.Output();
    // The game prints its text between brackets; the first [ and the last ] bound it, whatever
    // else the output holds.
    size_t open = output.find('['), close = output.rfind(']');
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << output;
    std::string text = output.substr(open + 1, close - open - 1);
    EXPECT_EQ(text, "plain \"two words\" \"\" \"quote\\\"inside\" back\\slash\\ \"tab\there\"");
    EXPECT_EQ(SplitArguments(text), arguments);
}

// Arguments arrive in UTF-8; one the code page cannot hold keeps its bytes, so a file it names opens.
TEST(CommandLineText, ArgumentsComeInTheGamesCodePage) {
    if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    test::TempDir dir;
    test::ChildProcess game({KESTREL_SERVICES_GAME, "Küche", "€5", "日本.txt"}, {"SDL_AUDIODRIVER=dummy"},
                            dir.File("out.txt"));
    ASSERT_EQ(game.WaitExit(60), 0) << game.Output();
    // ü arrives as the single byte FC and € as 80, while 日本, which the code page cannot hold,
    // keeps its UTF-8 bytes. The literal is split after each hex escape so that c and 5 are not
    // read as further hex digits.
    EXPECT_NE(game.Output().find("[K\xFC" "che \x80" "5 日本.txt]"), std::string::npos) << game.Output();
}

}  // namespace
}  // namespace kestrel
