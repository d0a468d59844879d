// File channels and whole-file commands against real files in a temporary folder.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "files_fixture.h"

namespace kestrel::test {
namespace {

using FileCommandsTest = FilesTest;

// Each int becomes one byte, so 0xFF gives byte 255 and 0 puts a NUL inside the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST_F(FileCommandsTest, WrittenLinesEndInCrLfAndReadBackUntilTheEndIsAnError) {
    // Mode 0 opens for writing and mode 1 for reading; OpenFile returns 1.0 when the channel
    // opened and 0.0 when it did not.
    ASSERT_EQ(OpenFile(0, VPath("lines.txt"), 0), 1.0);
    WriteLine(0, "ab");
    WriteLine(0, "c");
    CloseFile(0);
    EXPECT_EQ(ReadFile(Path("lines.txt")), "ab\r\nc\r\n");

    ASSERT_EQ(OpenFile(0, VPath("lines.txt"), 1), 1.0);
    ValueString line;
    ReadLine(0, line);
    EXPECT_STREQ(line.CStr(), "ab");
    ReadLine(0, line);
    EXPECT_STREQ(line.CStr(), "c");
    // A read past the last line is runtime error 3, which ends the program, so it runs in a
    // death-test child.
    EXPECT_RUNTIME_ERROR(ReadLine(0, line), 3);
    CloseFile(0);
}

TEST_F(FileCommandsTest, ReadLineSplitsContentAsLines) {
    const std::string longLine(1500, 'x');
    const std::string crossing = std::string(100, 'y') + "\n" + std::string(70, 'z') + "\nw";
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"x\ny", {"x", "y"}},                               // last line without LF
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\n", {"a\r"}},                               // only the CR before the LF goes
        {"abc\r", {"abc"}},                                 // end of file acts as a LF
        {"\n\nq", {"", "", "q"}},
        {std::string("a\0b\nc", 5), {"a", "c"}},                            // a NUL ends the text
        {longLine, {longLine.substr(0, 1024), longLine.substr(1024)}},
        {crossing, {std::string(100, 'y'), std::string(70, 'z'), "w"}},
        {std::string(1024, 'k') + "\nm", {std::string(1024, 'k'), "", "m"}},
    };
    // Each case rewrites in.txt and reopens channel 3, reading only as many lines as expected;
    // lines are cut at 1024 bytes, so 1500 x's read back as 1024 and then 476, and exactly 1024
    // k's before a LF give an extra empty line.
    for (const Case& c : cases) {
        WriteFile(Path("in.txt"), c.content);
        ASSERT_EQ(OpenFile(3, VPath("in.txt"), 1), 1.0);
        for (const std::string& expected : c.lines) {
            ValueString line;
            ReadLine(3, line);
            EXPECT_EQ(std::string(line.CStr()), expected) << "in " << c.content.substr(0, 20);
        }
        CloseFile(3);
    }
}

TEST_F(FileCommandsTest, ReadLineNumberConvertsTheLine) {
    // Leading spaces are skipped and conversion stops at the first character that cannot continue
    // the number: "  -3.5e2xyz" gives -350, and "abc" gives 0.
    WriteFile(Path("n.txt"), "  -3.5e2xyz\r\nabc\r\n");
    ASSERT_EQ(OpenFile(1, VPath("n.txt"), 1), 1.0);
    double value = 1;
    ReadLineNumber(1, value);
    EXPECT_EQ(value, -350);
    ReadLineNumber(1, value);
    EXPECT_EQ(value, 0);
    CloseFile(1);
}

TEST_F(FileCommandsTest, BinaryWritesProduceTheirByteLayouts) {
    using Write = void (*)(double, double);
    struct Case {
        Write write;
        double value;
        std::string bytes;
    } cases[] = {
        {WriteByte, 300, Bytes({0x2C})},
        {WriteByte, -1, Bytes({0xFF})},
        {WriteByte, 255.9, Bytes({0xFF})},
        {WriteByte, 40000, Bytes({0})},                     // outside 16 bits writes 0
        {WriteByte, NAN, Bytes({0})},
        {WriteWord, 65535.9, Bytes({0xFF, 0xFF})},
        {WriteWord, 0x1234, Bytes({0x34, 0x12})},
        {WriteWord, -1, Bytes({0xFF, 0xFF})},
        {WriteWord, 65536 + 7, Bytes({7, 0})},
        {WriteLong, 4294967295.0, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {WriteLong, -2, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {WriteLong, 0x01020304, Bytes({4, 3, 2, 1})},
        {WriteLong, 1e300, Bytes({0, 0, 0, 0})},
        {WriteLong, INFINITY, Bytes({0, 0, 0, 0})},
        {WriteDouble, 1.5, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
    };
    // Each case reopens bin for writing, so the file holds only that one value; for example 300 is
    // written as 300 - 256 = 44 = 0x2C, -2 as a long is FE FF FF FF, and 65536 + 7 as a word keeps
    // its low 16 bits, 7 and 0.
    for (const Case& c : cases) {
        ASSERT_EQ(OpenFile(7, VPath("bin"), 0), 1.0);
        c.write(7, c.value);
        CloseFile(7);
        EXPECT_EQ(ReadFile(Path("bin")), c.bytes) << "value " << c.value;
    }
}

TEST_F(FileCommandsTest, BinaryReadsAreUnsignedLittleEndian) {
    // Fifteen bytes: a long, a word, a byte and a double, so the byte read after them runs past
    // the end.
    WriteFile(Path("bin"), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0xFE, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
    ASSERT_EQ(OpenFile(2, VPath("bin"), 1), 1.0);
    double value = 0;
    ReadLong(2, value);
    // All four 0xFF bytes read as 4294967295, not -1, since reads are unsigned.
    EXPECT_EQ(value, 4294967295.0);
    ReadWord(2, value);
    EXPECT_EQ(value, 0x1234);
    ReadByte(2, value);
    EXPECT_EQ(value, 254);
    ReadDouble(2, value);
    EXPECT_EQ(value, 1.5);
    EXPECT_RUNTIME_ERROR(ReadByte(2, value), 3);
    CloseFile(2);
}

TEST_F(FileCommandsTest, ReadTextTakesCountBytesAndEndsAtANul) {
    WriteFile(Path("t"), std::string("ab\0cdEF", 7));
    ASSERT_EQ(OpenFile(0, VPath("t"), 1), 1.0);
    ValueString text("old");
    // A count of zero, a negative count or NaN yields empty text and consumes no bytes, so the
    // next read still starts at "ab".
    for (double count : {0.0, -3.0, double(NAN)}) {
        ReadText(0, text, count);
        EXPECT_EQ(text.Length(), 0u);
    }
    // Five bytes "ab\0cd" are consumed but the text ends at the NUL; the following read of 2 then
    // gives "EF".
    ReadText(0, text, 5);
    EXPECT_STREQ(text.CStr(), "ab");
    ReadText(0, text, 2);
    EXPECT_STREQ(text.CStr(), "EF");
    CloseFile(0);

    ASSERT_EQ(OpenFile(0, VPath("t"), 1), 1.0);
    // The file is 7 bytes, so a count of 8 runs past its end.
    EXPECT_RUNTIME_ERROR(ReadText(0, text, 8), 3);
    EXPECT_RUNTIME_ERROR(ReadText(0, text, 1e12), 3);  // fails before asking for the memory
    CloseFile(0);

    // A file big enough for a count that no text can hold (sparse: it takes no disk space).
    std::filesystem::resize_file(Path("t"), uintmax_t{1} << 32);
    ASSERT_EQ(OpenFile(0, VPath("t"), 1), 1.0);
    // The file now has 2^32 bytes, so this count lies within it and still ends in error 3.
    EXPECT_RUNTIME_ERROR(ReadText(0, text, 4294967000.0), 3);
    CloseFile(0);
}

// Channels 0 to 7 exist; 8, -1, NaN and 1e10 name none of them.
TEST_F(FileCommandsTest, BadChannelNumbersAreError7) {
    double value;
    EXPECT_RUNTIME_ERROR(ReadByte(8, value), 7);
    EXPECT_RUNTIME_ERROR(CloseFile(-1), 7);
    EXPECT_RUNTIME_ERROR(OpenFile(NAN, VPath("x"), 0), 7);
    EXPECT_RUNTIME_ERROR(WriteLine(1e10, "x"), 7);
    // Fractions are truncated: 7.9 is channel 7.
    EXPECT_EQ(OpenFile(7.9, VPath("seven"), 0), 1.0);
    CloseFile(7);
}

TEST_F(FileCommandsTest, TransfersOnChannelsThatCannotDoThemAreError3) {
    double value;
    // A failed open returns 0.0, and the channel then refuses both reads and writes.
    EXPECT_EQ(OpenFile(4, VPath("missing"), 1), 0.0);
    EXPECT_RUNTIME_ERROR(ReadByte(4, value), 3);
    EXPECT_RUNTIME_ERROR(WriteText(4, ""), 3);

    WriteFile(Path("r"), "abc");
    ASSERT_EQ(OpenFile(4, VPath("r"), 1), 1.0);
    EXPECT_RUNTIME_ERROR(WriteByte(4, 1), 3);  // opened for reading only

    // A write channel is positioned at its end, so reading there fails too.
    ASSERT_EQ(OpenFile(5, VPath("w"), 0), 1.0);
    WriteText(5, "xyz");
    EXPECT_RUNTIME_ERROR(ReadByte(5, value), 3);
    CloseFile(5);
    CloseFile(4);
}

TEST_F(FileCommandsTest, AFileCutShortWhileOpenEndsTheReadWithError3) {
    WriteFile(Path("f"), std::string(100000, 'x'));
    ASSERT_EQ(OpenFile(0, VPath("f"), 1), 1.0);
    double value;
    ReadWord(0, value);
    std::filesystem::resize_file(Path("f"), 3);
    // The file was cut to 3 bytes after the first word was read; the repeated long reads end in
    // error 3 once the data runs out.
    EXPECT_RUNTIME_ERROR(for (int i = 0; i < 25000; ++i) ReadLong(0, value), 3);
    ValueString text;
    EXPECT_RUNTIME_ERROR(ReadText(0, text, 50000), 3);
    CloseFile(0);
}

// The open channel still reads the content after removal, while FileExists already reports the
// file gone.
TEST_F(FileCommandsTest, AFileRemovedWhileOpenStaysReadable) {
    WriteFile(Path("f"), "line\n");
    ASSERT_EQ(OpenFile(0, VPath("f"), 1), 1.0);
    RemoveFile(VPath("f"));
    EXPECT_EQ(FileExists(VPath("f")), 0.0);
    ValueString line;
    ReadLine(0, line);
    EXPECT_STREQ(line.CStr(), "line");
    CloseFile(0);
}

TEST_F(FileCommandsTest, OpeningForWritingReplacesTheFileAndReopeningClosesTheOld) {
    WriteFile(Path("f"), "old content that is long");
    ASSERT_EQ(OpenFile(6, VPath("f"), 0), 1.0);
    WriteText(6, "new");
    ASSERT_EQ(OpenFile(6, VPath("g"), 0), 1.0);  // closes f first
    // Opening for writing truncated f, so none of its longer old content follows "new".
    EXPECT_EQ(ReadFile(Path("f")), "new");
    CloseFile(6);
    CloseFile(6);  // closing a closed channel is harmless
    // A path through missing folders and an empty name both return 0.0.
    EXPECT_EQ(OpenFile(6, VPath("no/such/folder/f"), 0), 0.0);
    EXPECT_EQ(OpenFile(6, ValueString(""), 0), 0.0);
}

TEST_F(FileCommandsTest, BackslashAndSlashPathsNameTheSameFiles) {
    std::filesystem::create_directory(Path("sub"));
    ValueString backslashed((dir.path() + "\\sub\\f.txt").c_str());
    ASSERT_EQ(OpenFile(0, backslashed, 0), 1.0);
    WriteLine(0, "hi");
    CloseFile(0);
    EXPECT_EQ(ReadFile(Path("sub/f.txt")), "hi\r\n");
    EXPECT_EQ(FileExists(backslashed), 1.0);
    // Backslashes name the same file as slashes; the size 4 is "hi" plus CRLF.
    EXPECT_EQ(FileSizeOf(backslashed), 4.0);
    ASSERT_EQ(OpenFile(0, VPath("sub/f.txt"), 1), 1.0);
    CloseFile(0);
    RemoveFile(backslashed);
    EXPECT_FALSE(test::FileExists(Path("sub/f.txt")));
}

// A folder counts as absent: size 0, existence 0, and it cannot be opened for reading.
TEST_F(FileCommandsTest, SizeAndExistenceCountOnlyReadableFiles) {
    WriteFile(Path("five"), "12345");
    WriteFile(Path("empty"), "");
    std::filesystem::create_directory(Path("folder"));
    EXPECT_EQ(FileSizeOf(VPath("five")), 5.0);
    EXPECT_EQ(FileExists(VPath("five")), 1.0);
    EXPECT_EQ(FileSizeOf(VPath("empty")), 0.0);
    EXPECT_EQ(FileExists(VPath("empty")), 1.0);
    for (const char* absent : {"missing", "folder"}) {
        EXPECT_EQ(FileSizeOf(VPath(absent)), 0.0) << absent;
        EXPECT_EQ(FileExists(VPath(absent)), 0.0) << absent;
        EXPECT_EQ(OpenFile(0, VPath(absent), 1), 0.0) << absent;
    }
    RemoveFile(VPath("folder"));  // folders are not files
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
}

// Every entry counts, folders included.
bool OnlyTheseFiles(const std::string& folder, size_t count) {
    size_t n = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n == count;
}

TEST_F(FileCommandsTest, CopyReplacesTheTargetOnlyWithAWholeCopy) {
    std::string binary;
    for (int i = 0; i < 10000; ++i) binary += static_cast<char>(i * 7);  // crosses 4096-byte blocks, holds NULs
    WriteFile(Path("src"), binary);
    WriteFile(Path("dst"), "previous");
    CopyFileContents(VPath("src"), VPath("dst"));
    EXPECT_EQ(ReadFile(Path("dst")), binary);

    WriteFile(Path("empty"), "");
    CopyFileContents(VPath("empty"), VPath("dst2"));
    EXPECT_TRUE(test::FileExists(Path("dst2")));
    EXPECT_EQ(ReadFile(Path("dst2")), "");

    // A missing source, a folder as target, a target in a missing folder and a file copied onto
    // itself each leave the files as they were.
    CopyFileContents(VPath("missing"), VPath("dst"));
    EXPECT_EQ(ReadFile(Path("dst")), binary);
    std::filesystem::create_directory(Path("folder"));
    CopyFileContents(VPath("src"), VPath("folder"));  // cannot replace a folder
    EXPECT_TRUE(std::filesystem::is_directory(Path("folder")));
    CopyFileContents(VPath("src"), VPath("no/such/dst"));
    CopyFileContents(VPath("src"), VPath("src"));
    EXPECT_EQ(ReadFile(Path("src")), binary);
    EXPECT_TRUE(OnlyTheseFiles(dir.path(), 5));  // src dst empty dst2 folder: no temporary left
}

TEST_F(FileCommandsTest, CurrentDirUsesSlashesAndATrailingSlash) {
    std::string before = std::filesystem::current_path().string();
    // An empty name and a missing folder return 0.0 and leave the current folder unchanged.
    EXPECT_EQ(SetCurrentDir(ValueString("")), 0.0);
    EXPECT_EQ(SetCurrentDir(VPath("missing")), 0.0);
    ASSERT_EQ(SetCurrentDir(ValueString(dir.path().c_str())), 1.0);
    EXPECT_EQ(std::string(GetCurrentDir().CStr()), std::filesystem::current_path().string() + "/");
    WriteFile("relative.txt", "r");
    EXPECT_EQ(kestrel::FileExists("relative.txt"), 1.0);
    // The root gets no second slash appended.
    ASSERT_EQ(SetCurrentDir("/"), 1.0);
    EXPECT_STREQ(GetCurrentDir().CStr(), "/");
    // The current folder belongs to the whole test process, so it is restored for the tests that
    // follow.
    std::filesystem::current_path(before);
}

TEST_F(FileCommandsTest, ToForwardSlashesTurnsBackslashesInPlace) {
    ValueString text("C:\\data\\a.txt");
    // The return value is the length of the text, 13 here, and the text itself is changed.
    EXPECT_EQ(ToForwardSlashes(text), 13.0);
    EXPECT_STREQ(text.CStr(), "C:/data/a.txt");
    ValueString empty;
    EXPECT_EQ(ToForwardSlashes(empty), 0.0);
}

TEST_F(FileCommandsTest, WriteLineNumberWritesTheNumberAsText) {
    ASSERT_EQ(OpenFile(0, VPath("n"), 0), 1.0);
    // Numbers are written as their shortest text, 42 and 0.5, each followed by CRLF.
    WriteLineNumber(0, 42);
    WriteLineNumber(0, 0.5);
    CloseFile(0);
    EXPECT_EQ(ReadFile(Path("n")), "42\r\n0.5\r\n");
}

}  // namespace
}  // namespace kestrel::test
