// BindLibraryFunction with real libraries: libm's cos, a library the tests build, zlib by its
// bare name; the lower-cased cache that loads a library once, the null pointers, the report
// of a failed load to an attached debugger, and the release when the program ends.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "files/files_fixture.h"
#include "kestrel.h"
#include "system/services_c.h"

namespace kestrel {
namespace {

class BindLibraryTest : public test::FilesTest {
protected:
    void TearDown() override {
        ReleaseLoadedLibraries();
        SetDebugFlagReader(nullptr);
        FilesTest::TearDown();
    }
};

template <typename Function>
Function Bind(ValueString& library, const char* function) {
    void* pointer = nullptr;
    BindLibraryFunction(library, function, pointer);
    return reinterpret_cast<Function>(pointer);
}

TEST_F(BindLibraryTest, BindsCosFromLibmAndWritesTheNameBackLowerCased) {
    ValueString name = "LIBM.So.6";
    auto cosine = Bind<double (*)(double)>(name, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(cosine(3.141592653589793), -1.0);
    EXPECT_STREQ(name.CStr(), "libm.so.6");
}

TEST_F(BindLibraryTest, NamesThatDifferOnlyInCaseLoadTheLibraryOnce) {
    std::string path = KESTREL_SERVICES_TESTLIB;
    std::string shouted = path;
    size_t file = shouted.rfind('/') + 1;
    for (size_t i = file; i < shouted.size(); ++i) shouted[i] = static_cast<char>(std::toupper(shouted[i]));
    ValueString lower = path.c_str(), upper = shouted.c_str();
    auto first = Bind<int (*)()>(lower, "kestrel_testlib_answer");
    auto second = Bind<int (*)()>(upper, "kestrel_testlib_answer");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first(), 42);
    EXPECT_EQ(LoadedLibraryCount(), 1u);
    // Loaded once, released once: nothing holds it afterwards.
    ReleaseLoadedLibraries();
    EXPECT_EQ(LoadedLibraryCount(), 0u);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(BindLibraryTest, ABareNameAlsoTriesTheUsualFileName) {
    ValueString name = "Z";
    auto version = Bind<const char* (*)()>(name, "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()).substr(0, 2), "1.");
    EXPECT_STREQ(name.CStr(), "z");
}

TEST_F(BindLibraryTest, AMissingLibraryOrFunctionGivesANullPointer) {
    struct Case {
        const char* library;
        const char* function;
        size_t cached;  // libraries in the cache afterwards
    };
    const Case cases[] = {
        {"no-such-library-kestrel.so", "anything", 0},
        {"", "cos", 0},
        {"libm.so.6", "no_such_function_kestrel", 1},
        {"libm.so.6", "", 1},
    };
    for (const Case& c : cases) {
        ValueString name = c.library;
        void* pointer = &name;
        BindLibraryFunction(name, c.function, pointer);
        EXPECT_EQ(pointer, nullptr) << c.library << " " << c.function;
        EXPECT_EQ(LoadedLibraryCount(), c.cached) << c.library << " " << c.function;
    }
}

// A child traced by us counts as running under a debugger; what DebugOutput gives it goes
// to its standard error, kept in a file.
std::string DebuggerSeesFailedLoad(bool debugFlag, const std::string& errorFile) {
    pid_t child = fork();
    if (child == 0) {
        std::freopen(errorFile.c_str(), "w", stderr);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(2);
        SetDebugFlagReader(debugFlag ? +[] { return true; } : +[] { return false; });
        ValueString name = "No-Such-Library-Kestrel";
        void* pointer = nullptr;
        BindLibraryFunction(name, "f", pointer);
        std::fflush(stderr);
        _exit(pointer == nullptr ? 0 : 1);
    }
    int status = 0;
    // A traced child stops at each signal it gets; it is let go on with that signal.
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status))
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(WSTOPSIG(status))));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? test::ReadFile(errorFile) : "child failed";
}

TEST_F(BindLibraryTest, AFailedLoadIsReportedToTheDebuggerInDebugBuildsOnly) {
    EXPECT_EQ(DebuggerSeesFailedLoad(true, Path("debug.txt")), "TXFailed to load: no-such-library-kestrel");
    EXPECT_EQ(DebuggerSeesFailedLoad(false, Path("release.txt")), "");
}

// The program binds from the test library and ends as games end; the dynamic loader's trace
// shows the library taken down (unloaded, not just finalised with the process).
TEST_F(BindLibraryTest, LibrariesAreUnloadedWhenTheProgramEnds) {
    test::ChildProcess program({KESTREL_SERVICES_BIND, KESTREL_SERVICES_TESTLIB, "kestrel_testlib_answer"},
                               {"LD_DEBUG=files"}, Path("out.txt"));
    ASSERT_EQ(program.WaitExit(60), 0) << program.Output();
    std::string output = program.Output();
    size_t result = output.find("result 42");
    ASSERT_NE(result, std::string::npos) << output;
    std::string unloaded = std::string("file=") + KESTREL_SERVICES_TESTLIB + " [0];  destroying link map";
    EXPECT_NE(output.find(unloaded, result), std::string::npos) << output;
}

}  // namespace
}  // namespace kestrel
