// Shared fixture of the file and system-service tests: a fresh folder per test, and the check
// that a statement ends the program with a given runtime error.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kestrel.h"
#include "support/process.h"

namespace kestrel::test {

// Set while a test body runs: a program end there (a runtime error outside EXPECT_RUNTIME_ERROR)
// must fail the test program instead of passing for a clean exit.
inline bool& InsideTest() {
    static bool inside = false;
    return inside;
}

class FilesTest : public ::testing::Test {
protected:
    TempDir dir;

    void SetUp() override {
        static const bool guarded = std::atexit([] {
            if (!InsideTest()) return;
            std::fprintf(stderr, "program ended inside a test (runtime error %g)\n", kestrel::ErrorCode);
            std::_Exit(1);
        }) == 0;
        (void)guarded;
        InsideTest() = true;
    }
    void TearDown() override { InsideTest() = false; }

    std::string Path(const std::string& name) const { return dir.File(name); }
    ValueString VPath(const std::string& name) const { return ValueString(Path(name).c_str()); }
};

// Exit hook of a death-test child: reports the recorded error and removes the child's folder
// (the child ends through exit, so the fixture's destructor never runs there).
inline std::string& ChildFolder() {
    static std::string folder;
    return folder;
}

inline void ReportRuntimeErrorAtExit(const std::string& folder) {
    ChildFolder() = folder;
    std::atexit([] {
        InsideTest() = false;
        std::fprintf(stderr, "runtime error %g\n", kestrel::ErrorCode);
        std::error_code ignored;
        std::filesystem::remove_all(ChildFolder(), ignored);
    });
}

}  // namespace kestrel::test

// The statement ends the program (exit status `code`) with the runtime error `code` recorded.
#define EXPECT_RUNTIME_ERROR(statement, code)                                         \
    EXPECT_EXIT(                                                                      \
        {                                                                             \
            ::kestrel::test::ReportRuntimeErrorAtExit(dir.path());                    \
            statement;                                                                \
        },                                                                            \
        ::testing::ExitedWithCode(code), "runtime error " #code "\n")
