// Atomic replacement of files, and files that stay whole when the writer is killed mid-write.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "files/ini_files_c.h"
#include "files_fixture.h"
#include "platform/atomic_file.h"

namespace kestrel::test {
namespace {

using AtomicFileTest = FilesTest;

size_t EntriesIn(const std::string& folder) {
    size_t n = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder)) n += !entry.path().empty();
    return n;
}

TEST_F(AtomicFileTest, ReplacesOrCreatesWholeFilesAndLeavesNoTemporary) {
    EXPECT_TRUE(platform::ReplaceFileContents(Path("f"), "new", 3));
    EXPECT_EQ(ReadFile(Path("f")), "new");
    WriteFile(Path("g"), "old old old");
    chmod(Path("g").c_str(), 0640);
    EXPECT_TRUE(platform::ReplaceFileContents(Path("g"), "", 0));
    EXPECT_EQ(ReadFile(Path("g")), "");
    struct stat info;
    ASSERT_EQ(stat(Path("g").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST_F(AtomicFileTest, ReplacingThroughASymbolicLinkKeepsTheLink) {
    WriteFile(Path("real"), "old");
    ASSERT_EQ(symlink(Path("real").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(platform::ReplaceFileContents(Path("link"), "new", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
    EXPECT_EQ(ReadFile(Path("real")), "new");
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFile) {
    std::filesystem::create_directory(Path("folder"));
    EXPECT_FALSE(platform::ReplaceFileContents(Path("folder"), "x", 1));
    EXPECT_FALSE(platform::ReplaceFileContents(Path("missing/f"), "x", 1));
    EXPECT_FALSE(platform::ReplaceFileContents("", "x", 1));
    WriteFile(Path("kept"), "old");
    {
        platform::AtomicFileWriter writer;
        ASSERT_TRUE(writer.Begin(Path("kept")));
        ASSERT_TRUE(writer.Write("new", 3));
        EXPECT_EQ(EntriesIn(dir.path()), 3u);  // the temporary sits beside the target
    }  // never committed
    EXPECT_EQ(ReadFile(Path("kept")), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

// A file full of one round's tag: the key/value table, the line file, and the copy.
void ExpectWhole(const std::string& folder, const std::string& source0, const std::string& source1) {
    IniTable table;
    table.Parse(ReadFile(folder + "/table.ini"));
    ASSERT_EQ(table.Sections().size(), 1u);
    const auto& entries = table.Sections()[0].entries;
    ASSERT_EQ(entries.size(), 300u);
    for (const IniEntry& entry : entries) ASSERT_STREQ(entry.value.CStr(), entries[0].value.CStr());

    std::string lines = ReadFile(folder + "/lines.txt");
    std::string first = lines.substr(0, lines.find("\r\n") + 2);
    std::string expected;
    for (int i = 0; i < 256; ++i) expected += first;
    ASSERT_EQ(lines, expected);

    std::string copy = ReadFile(folder + "/copy.bin");
    ASSERT_TRUE(copy == source0 || copy == source1) << "copy of " << copy.size() << " bytes";
}

TEST_F(AtomicFileTest, KilledWritersLeaveOldOrNewContentWhole) {
    std::string source0(300000, '0'), source1(200000, '1');
    WriteFile(Path("source0"), source0);
    WriteFile(Path("source1"), source1);
    std::mt19937 random(7);
    for (int run = 0; run < 40; ++run) {
        ChildProcess writer({KESTREL_CRASH_WRITER, "loop", dir.path()}, {}, Path("output.txt"));
        ASSERT_TRUE(writer.WaitForOutput("ready", 30));
        usleep(std::uniform_int_distribution<int>(0, 30000)(random));
        kill(writer.pid(), SIGKILL);
        writer.WaitExit(10);
        ExpectWhole(dir.path(), source0, source1);
        if (HasFatalFailure()) return;
    }
}

TEST_F(AtomicFileTest, EndingTheProgramWritesChangedFilesBack) {
    ChildProcess writer({KESTREL_CRASH_WRITER, "end", dir.path()}, {}, Path("output.txt"));
    EXPECT_EQ(writer.WaitExit(30), 0);
    EXPECT_EQ(ReadFile(Path("end.ini")), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ReadFile(Path("end.txt")), "\r\n\r\nx\r\n");
}

}  // namespace
}  // namespace kestrel::test
