// The main of every test program. It links the runtime's floors as the runtime's own main does,
// so that each family meets the core as in a game. Death tests re-run the test program instead of forking it,
// which keeps X11 and GL state out of the children. A runtime command that ends the program
// (exit code 0) in the middle of an ordinary test would otherwise count as a pass: that ends
// the program with a failure instead; a child a test forks itself (support/faults.h) ends as
// it likes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lifecycle_c.h"

namespace {

const char* runningTest = nullptr;
pid_t testProgram = 0;

class ExitGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override { runningTest = info.name(); }
    void OnTestEnd(const ::testing::TestInfo&) override { runningTest = nullptr; }
};

void FailExitInsideTest() {
    if (!runningTest || getpid() != testProgram) return;
    std::fprintf(stderr, "the program ended inside test %s\n", runningTest);
    std::_Exit(1);
}

bool IsDeathTestChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strstr(argv[i], "internal_run_death_test")) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    kestrel::LinkRuntimeFloors();
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!IsDeathTestChild(argc, argv)) {
        testProgram = getpid();
        ::testing::UnitTest::GetInstance()->listeners().Append(new ExitGuard);
        std::atexit(FailExitInsideTest);
    }
    return RUN_ALL_TESTS();
}
