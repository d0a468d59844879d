// Archives stay whole when `shoebox pack` is killed: a shell loop runs the tool over and over
// and the loop and the tool are killed together at a random moment of its first two packs;
// after every kill the archive is one pack's whole output (with --from-end: the target followed
// by whole archives only). KESTREL_CRASH_RUNS sets the number of kills of each test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "support/killed_writer.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

constexpr int kDefaultRuns = 200;
constexpr double kReadySeconds = 30;
constexpr int kPacksPerWait = 2;  // kills land anywhere in the first two packs of a run
constexpr int kTimedPacks = 3;    // the quickest of them times a pack
constexpr size_t kInputBytes = 1 << 17;
constexpr unsigned kSeed = 13;

// Packs the b/ and a/ inputs by turns (the same entry name, other bytes).
const char* const kPackLoop =
    "echo ready; while :; do \"$1\" pack \"$2/box\" \"$2/b/data\" >/dev/null || exit 1; "
    "\"$1\" pack \"$2/box\" \"$2/a/data\" >/dev/null || exit 1; done";
// Appends the a/ input to the game program again and again.
const char* const kAppendLoop =
    "echo ready; while :; do \"$1\" pack --from-end \"$2/game\" \"$2/a/data\" >/dev/null || exit 1; done";

class ShoeboxCrash : public ::testing::Test {
protected:
    TempDir dir;
    const std::string tool = KESTREL_SHOEBOX_TOOL;

    void SetUp() override {
        std::mt19937 random(kSeed);
        for (const char* folder : {"a", "b"}) {
            std::filesystem::create_directory(dir.File(folder));
            // Half noise, half text: some blocks compress, some are stored.
            std::string data;
            while (data.size() < kInputBytes / 2) data += char(random());
            while (data.size() < kInputBytes) data += std::string(folder) + " is a line of text\n";
            WriteFile(dir.File(std::string(folder) + "/data"), data);
        }
    }

    std::chrono::microseconds packTime = std::chrono::microseconds::max();  // of the quickest pack

    // What one pack of `input` into `target` writes, run to its end.
    std::string PackOutput(const std::string& options, const std::string& target, const std::string& input) {
        auto start = std::chrono::steady_clock::now();
        std::string command = "'" + tool + "' pack " + options + " '" + target + "' '" + input + "'";
        EXPECT_EQ(RunCommand(command + " >/dev/null && echo done"), "done") << command;
        packTime = std::min(packTime, std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start));
        return ReadFile(target);
    }

    // Runs the loop from `before`'s files, kills it at random moments and checks the target
    // after every kill.
    void KillWhilePacking(const char* loop, const std::function<void()>& before,
                          const std::function<void()>& expectWhole) {
        std::mt19937 random(kSeed);
        std::uniform_int_distribution<int64_t> wait(0, kPacksPerWait * packTime.count());
        const int runs = CrashRuns(kDefaultRuns);
        int midWrite = 0;
        for (int run = 0; run < runs; ++run) {
            before();
            KilledWriter writer({"/bin/sh", "-c", loop, "sh", tool, dir.path()});
            ASSERT_TRUE(writer.WaitReady(kReadySeconds)) << writer.Output();
            ASSERT_TRUE(writer.KillAfter(std::chrono::microseconds(wait(random))))
                << "the loop ended by itself: " << writer.Output();
            expectWhole();
            if (HasFatalFailure()) return;
            midWrite += RemoveTemporaries(dir.path()) > 0;
        }
        std::printf("%d kills, %d of them left a temporary file (killed mid-pack)\n", runs, midWrite);
    }
};

TEST_F(ShoeboxCrash, ArchiveIsOneWholePack) {
    const std::string packedA = PackOutput("", dir.File("a.box"), dir.File("a/data"));
    const std::string packedB = PackOutput("", dir.File("b.box"), dir.File("b/data"));
    ASSERT_NE(packedA, packedB);
    KillWhilePacking(kPackLoop, [&] { WriteFile(dir.File("box"), packedA); }, [&] {
        std::string box = ReadFile(dir.File("box"));
        ASSERT_TRUE(box == packedA || box == packedB) << "an archive of " << box.size() << " bytes";
    });
}

TEST_F(ShoeboxCrash, FromEndLeavesTheTargetFollowedByWholeArchives) {
    const std::string program(1 << 16, 'p');
    std::string archive;
    for (int sample = 0; sample < kTimedPacks; ++sample) {
        WriteFile(dir.File("once"), program);
        archive = PackOutput("--from-end", dir.File("once"), dir.File("a/data")).substr(program.size());
    }
    ASSERT_FALSE(archive.empty());
    KillWhilePacking(kAppendLoop, [&] { WriteFile(dir.File("game"), program); }, [&] {
        std::string game = ReadFile(dir.File("game"));
        ASSERT_EQ(game.compare(0, program.size(), program), 0) << "the program itself changed";
        size_t archives = 0, at = program.size();
        for (; game.compare(at, archive.size(), archive) == 0; at += archive.size()) ++archives;
        ASSERT_EQ(at, game.size()) << "a cut archive after " << archives << " whole ones";
    });
}

}  // namespace
}  // namespace kestrel::test
