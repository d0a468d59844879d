// Atomic replacement of files, and the write-back of changed files at the program's end.
#include <sys/stat.h>
#include <unistd.h>

#include "files_fixture.h"
#include "platform/atomic_file.h"

namespace kestrel::test {
namespace {

using AtomicFileTest = FilesTest;

// Counts every entry of the folder, files, folders and leftover temporaries alike, since no entry
// from directory_iterator has an empty path.
size_t EntriesIn(const std::string& folder) {
    size_t n = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder)) n += !entry.path().empty();
    return n;
}

TEST_F(AtomicFileTest, ReplacesOrCreatesWholeFilesAndLeavesNoTemporary) {
    EXPECT_TRUE(platform::ReplaceFileContents(Path("f"), "new", 3));
    EXPECT_EQ(ReadFile(Path("f")), "new");
    WriteFile(Path("g"), "old old old");
    // The mode is set before the replacement so the check below shows the new file keeps the old
    // file's permission bits.
    chmod(Path("g").c_str(), 0640);
    EXPECT_TRUE(platform::ReplaceFileContents(Path("g"), "", 0));
    EXPECT_EQ(ReadFile(Path("g")), "");
    struct stat info;
    ASSERT_EQ(stat(Path("g").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Only f and g remain, so no temporary from either replacement is left in the folder.
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST_F(AtomicFileTest, ReplacingThroughASymbolicLinkKeepsTheLink) {
    WriteFile(Path("real"), "old");
    ASSERT_EQ(symlink(Path("real").c_str(), Path("link").c_str()), 0);
    // The link's target receives the new content while the link itself stays a link.
    EXPECT_TRUE(platform::ReplaceFileContents(Path("link"), "new", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link")));
    EXPECT_EQ(ReadFile(Path("real")), "new");
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFile) {
    std::filesystem::create_directory(Path("folder"));
    // A folder as target, a missing parent folder and an empty path all fail with false.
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
    // The writer went out of scope without a commit: the target keeps its old content and the
    // temporary is gone, leaving kept and folder.
    EXPECT_EQ(ReadFile(Path("kept")), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

TEST_F(AtomicFileTest, EndingTheProgramWritesChangedFilesBack) {
    // The helper's "end" mode changes a key/value file and a line file, then ends through
    // EndProgram, which must write both back.
    ChildProcess writer({KESTREL_CRASH_WRITER, "end", dir.path()}, {}, Path("output.txt"));
    EXPECT_EQ(writer.WaitExit(30), 0);
    EXPECT_EQ(ReadFile(Path("end.ini")), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ReadFile(Path("end.txt")), "\r\n\r\nx\r\n");
}

}  // namespace
}  // namespace kestrel::test
