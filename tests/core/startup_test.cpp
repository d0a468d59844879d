// Start-up pieces that need no running game: the program folder and the error log writer.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <thread>

#include "core/program.h"
#include "core/runtime_c.h"
#include "platform/clock.h"
#include "support/process.h"

namespace kestrel {
namespace {

TEST(ProgramFolder, CutsAtTheLastSeparatorOfEitherKind) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"/opt/velmora/bin/velmora", "/opt/velmora/bin"},
        {"C:\\Games\\Clock\\velmora.exe", "C:\\Games\\Clock"},
        {"C:/Games/Clock/velmora.exe", "C:/Games/Clock"},
        {"/home/a\\b/velmora", "/home/a\\b"},
        {"velmora", "velmora"},      // no separator: used whole
        {"/velmora", "/velmora"},    // the first byte is never a cut point
    };
    for (const auto& c : cases) EXPECT_EQ(ProgramFolder(c.path), c.folder) << c.path;
}

// The error log is expected to land in the temporary folder that dir sets up for each test; the
// first test below checks this through ErrorLogPath.
class ErrorLog : public ::testing::Test {
protected:
    // Holds the log locked, as another writer would, for the given time.
    std::thread HoldLock(double ms) {
        return std::thread([this, ms] {
            int fd = open(dir.File("ErrorLog.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            // flock blocks until the exclusive lock is held, and locked is set only after that, so
            // the tests' wait loops start appending while the log is really busy.
            flock(fd, LOCK_EX);
            locked = true;
            platform::SleepFor(ms);
            // Closing the descriptor releases the lock.
            close(fd);
        });
    }
    test::TempTmpdir dir;
    std::atomic<bool> locked{false};
};

TEST_F(ErrorLog, LinesAreAppendedWithCrLfInTheTemporaryFolder) {
    EXPECT_EQ(ErrorLogPath(), dir.File("ErrorLog.txt"));
    AppendErrorLogLine("first");
    // An empty line still writes its CR LF, which makes the blank line in the expected text.
    AppendErrorLogLine("");
    AppendErrorLogLine("third");
    EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")), "first\r\n\r\nthird\r\n");
}

TEST_F(ErrorLog, ABusyLogIsRetriedUntilItIsFree) {
    // 250 ms ends within the retry window of four 100 ms pauses, so a later attempt succeeds.
    std::thread holder = HoldLock(250);
    while (!locked) platform::SleepFor(1);
    AppendErrorLogLine("after the wait");
    holder.join();
    EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")), "after the wait\r\n");
}

TEST_F(ErrorLog, ALineIsDroppedAfterFiveBusyAttempts) {
    // 900 ms outlasts five attempts with four 100 ms pauses between them (about 400 ms), so every
    // attempt finds the log busy.
    std::thread holder = HoldLock(900);
    while (!locked) platform::SleepFor(1);
    double start = platform::MonotonicMs();
    AppendErrorLogLine("lost");
    double took = platform::MonotonicMs() - start;
    holder.join();
    EXPECT_EQ(test::ReadFile(dir.File("ErrorLog.txt")), "");
    EXPECT_GE(took, 390) << "four pauses of 100 ms between five attempts";
}

}  // namespace
}  // namespace kestrel
