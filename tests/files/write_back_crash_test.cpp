// Written files stay whole when their writer is killed: a child saves one kind of file over
// and over, each round with new content, and is killed at random moments; after every kill the
// file holds one round's content, whole. KESTREL_CRASH_RUNS sets the kills per kind.
#include <cstdio>
#include <functional>
#include <random>

#include "files/ini_files_c.h"
#include "files_fixture.h"
#include "support/killed_writer.h"

namespace kestrel::test {
namespace {

constexpr int kDefaultRuns = 200;
constexpr double kReadySeconds = 30;
constexpr int kLongestWaitMicroseconds = 30000;  // a few rounds of saving
constexpr unsigned kSeed = 7;

class WriteBackCrashTest : public FilesTest {
protected:
    // Kills a `crash_writer mode` at random moments; after each kill `expectWhole` must hold.
    void KillWhileSaving(const char* mode, const std::function<void()>& expectWhole) {
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<int> wait(0, kLongestWaitMicroseconds);
        const int runs = CrashRuns(kDefaultRuns);
        int midWrite = 0;
        for (int run = 0; run < runs; ++run) {
            KilledWriter writer({KESTREL_CRASH_WRITER, mode, dir.path()});
            ASSERT_TRUE(writer.WaitReady(kReadySeconds)) << writer.Output();
            ASSERT_TRUE(writer.KillAfter(std::chrono::microseconds(wait(random))))
                << "the writer ended by itself: " << writer.Output();
            expectWhole();
            if (HasFatalFailure()) return;
            midWrite += RemoveTemporaries(dir.path()) > 0;
        }
        std::printf("%s: %d kills, %d of them left a temporary file (mid-save)\n", mode, runs, midWrite);
    }
};

TEST_F(WriteBackCrashTest, KeyValueFileHoldsOneWholeRound) {
    KillWhileSaving("ini", [&] {
        IniTable table;
        table.ParseFile(ReadFile(Path("table.ini")));
        ASSERT_EQ(table.Sections().size(), 1u);
        const auto& entries = table.Sections()[0].entries;
        ASSERT_EQ(entries.size(), 300u);
        for (const IniEntry& entry : entries) ASSERT_STREQ(entry.value.CStr(), entries[0].value.CStr());
    });
}

TEST_F(WriteBackCrashTest, LineFileHoldsOneWholeRound) {
    KillWhileSaving("lines", [&] {
        std::string lines = ReadFile(Path("lines.txt"));
        ASSERT_NE(lines.find("\r\n"), std::string::npos) << "no whole line in " << lines.size() << " bytes";
        std::string first = lines.substr(0, lines.find("\r\n") + 2);
        std::string expected;
        for (int i = 0; i < 256; ++i) expected += first;
        ASSERT_EQ(lines, expected);
    });
}

TEST_F(WriteBackCrashTest, CopyIsOneWholeSource) {
    const std::string source0(300000, '0'), source1(200000, '1');
    WriteFile(Path("source0"), source0);
    WriteFile(Path("source1"), source1);
    KillWhileSaving("copy", [&] {
        std::string copy = ReadFile(Path("copy.bin"));
        ASSERT_TRUE(copy == source0 || copy == source1) << "copy of " << copy.size() << " bytes";
    });
}

}  // namespace
}  // namespace kestrel::test
