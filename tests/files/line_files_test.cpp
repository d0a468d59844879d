// Line-record files: lookups by number, changes, write-back and recorded errors.
#include <cmath>

#include "files_fixture.h"

namespace kestrel::test {
namespace {

class LineFilesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // ErrorCode is shared by every call, so each test starts it at 0 and its checks see only
        // the codes its own calls recorded.
        ErrorCode = 0;
    }
};

TEST_F(LineFilesTest, ReadsLinesByNumber) {
    WriteFile(Path("two.txt"), "first  \r\nsecond\t\t\n");
    ValueString file = VPath("two.txt");
    EXPECT_STREQ(GetLineText(file, 0).CStr(), "first  ");   // trailing spaces stay
    EXPECT_STREQ(GetLineText(file, 1.9).CStr(), "second");  // tabs are control bytes
    // Lines past the end answer NO_DATA without recording an error, as the check of ErrorCode
    // below shows.
    EXPECT_STREQ(GetLineText(file, 2).CStr(), "NO_DATA");
    EXPECT_STREQ(GetLineText(file, 3).CStr(), "NO_DATA");
    EXPECT_EQ(ErrorCode, 0);
}

TEST_F(LineFilesTest, BadLineNumbersRecordError7AndGoOn) {
    WriteFile(Path("f.txt"), "a\n");
    // Indices from 256 up, below -0.5, too large for any line or NaN record error 7 for both
    // reading and setting.
    for (double index : {256.0, -1.0, 1e300, double(NAN)}) {
        ErrorCode = 0;
        EXPECT_STREQ(GetLineText(VPath("f.txt"), index).CStr(), "NO_DATA") << index;
        EXPECT_EQ(ErrorCode, 7) << index;
        ErrorCode = 0;
        SetLine(VPath("f.txt"), index, "x");
        EXPECT_EQ(ErrorCode, 7) << index;
    }
    // 255 is still a valid index, so it answers NO_DATA for this one-line file.
    EXPECT_STREQ(GetLineText(VPath("f.txt"), 255).CStr(), "NO_DATA");
    EXPECT_STREQ(GetLineText(VPath("f.txt"), -0.5).CStr(), "a");  // truncates to 0
    // The rejected SetLine calls left the file as it was written.
    EXPECT_EQ(ReadFile(Path("f.txt")), "a\n");
}

TEST_F(LineFilesTest, AMissingFileAnswersNoFileAndRecordsError3) {
    EXPECT_STREQ(GetLineText(VPath("missing.txt"), 0).CStr(), "NO_FILE");
    EXPECT_EQ(ErrorCode, 3);
    std::filesystem::create_directory(Path("folder"));
    ErrorCode = 0;
    // A folder is answered like a missing file.
    EXPECT_STREQ(GetLineText(VPath("folder"), 0).CStr(), "NO_FILE");
    EXPECT_EQ(ErrorCode, 3);
}

TEST_F(LineFilesTest, SetLineInANewFileIsWrittenWhenAnotherFileIsUsed) {
    // A line set in a file that does not yet exist is held in the cache; the file is made only
    // when another file is named.
    SetLine(VPath("new.txt"), 5, "value");
    EXPECT_STREQ(GetLineText(VPath("new.txt"), 5).CStr(), "value");
    EXPECT_FALSE(FileExists(Path("new.txt")));
    GetLineText(VPath("other.txt"), 0);
    EXPECT_EQ(ReadFile(Path("new.txt")), "\r\n\r\n\r\n\r\n\r\nvalue\r\n");
}

TEST_F(LineFilesTest, NumbersAreStoredAsTextAndReadBack) {
    SetLine(VPath("n.txt"), 0, 2.5);
    SetLine(VPath("n.txt"), 1, -2);
    double value = 0;
    GetLineNumber(VPath("n.txt"), 0, value);
    EXPECT_EQ(value, 2.5);
    GetLineNumber(VPath("n.txt"), 3, value);
    // A line that was never set gives 0, replacing the 2.5 left in value.
    EXPECT_EQ(value, 0);
    GetLineText(VPath("other.txt"), 0);
    EXPECT_EQ(ReadFile(Path("n.txt")), "2.5\r\n-2\r\n");
}

TEST_F(LineFilesTest, WriteBackKeepsWhatTheCacheDoesNotHold) {
    // 300 lines, one of them longer than a slot, one holding a NUL, LF endings, no final LF.
    std::string content;
    for (int i = 0; i < 300; ++i) {
        std::string line = "line " + std::to_string(i);
        if (i == 3) line = std::string(3000, 'L');
        if (i == 4) line = std::string("nul\0byte", 8);
        content += line + (i < 299 ? "\n" : "");
    }
    WriteFile(Path("big.txt"), content);
    EXPECT_STREQ(GetLineText(VPath("big.txt"), 255).CStr(), "line 255");
    EXPECT_STREQ(GetLineText(VPath("big.txt"), 4).CStr(), "nul");
    SetLine(VPath("big.txt"), 1, "changed");
    GetLineText(VPath("other.txt"), 0);

    std::string expected;
    size_t start = 0;
    for (int i = 0; i < 256; ++i) {
        size_t end = content.find('\n', start);
        expected += (i == 1 ? std::string("changed") : content.substr(start, end - start)) + "\r\n";
        start = end + 1;
    }
    expected += content.substr(start);
    EXPECT_EQ(ReadFile(Path("big.txt")), expected);
}

TEST_F(LineFilesTest, StoredTextIsOneLineOfAtMost1023Bytes) {
    // Stored text is cut at its first line break, so only "one" is kept.
    SetLine(VPath("s.txt"), 0, "one\r\ntwo");
    SetLine(VPath("s.txt"), 1, std::string(2000, 'x').c_str());
    EXPECT_STREQ(GetLineText(VPath("s.txt"), 0).CStr(), "one");
    EXPECT_EQ(GetLineText(VPath("s.txt"), 1).Length(), 1023u);
    GetLineText(VPath("other.txt"), 0);
    EXPECT_EQ(ReadFile(Path("s.txt")), "one\r\n" + std::string(1023, 'x') + "\r\n");
}

// Each file's line 0 is read, line 1 set, and the file written back by moving to another.
TEST_F(LineFilesTest, FilesAreReadInTheirEncodingAndWrittenBackInIt) {
    const char* const added = "\x80 M\xE4rz";  // euro sign and a-umlaut in the runtime's bytes
    const struct {
        const char* what;
        std::string file;
        const char* line;       // line 0 as the game reads it
        std::string written;    // the file after the write-back
    } cases[] = {
        {"plain ASCII", "Bob\n", "Bob", "Bob\r\n\x80 M\xE4rz\r\n"},
        {"Windows-1252", "M\xE4rz\n", "M\xE4rz", "M\xE4rz\r\n\x80 M\xE4rz\r\n"},
        {"UTF-8", "M\xC3\xA4rz\n", "M\xE4rz", "M\xC3\xA4rz\r\n\xE2\x82\xAC M\xC3\xA4rz\r\n"},
        {"UTF-8 with a mark, ASCII after it", "\xEF\xBB\xBF" "Bob\n", "Bob",
         "\xEF\xBB\xBF" "Bob\r\n\xE2\x82\xAC M\xC3\xA4rz\r\n"},
        {"invalid UTF-8", "M\xC3\xA4rz \xE4\n", "M\xC3\xA4rz \xE4",
         "M\xC3\xA4rz \xE4\r\n\x80 M\xE4rz\r\n"},
        {"a mark before Windows-1252", "\xEF\xBB\xBFM\xE4rz\n", "\xEF\xBB\xBFM\xE4rz",
         "\xEF\xBB\xBFM\xE4rz\r\n\x80 M\xE4rz\r\n"},
        // A line the game did not set keeps the characters the runtime cannot hold.
        {"beyond Windows-1252", "\xC5\x81\xC3\xB3" "d\xC5\xBA\n", "?\xF3" "d?",
         "\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n\xE2\x82\xAC M\xC3\xA4rz\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("t.txt"), c.file);
        EXPECT_STREQ(GetLineText(VPath("t.txt"), 0).CStr(), c.line);
        SetLine(VPath("t.txt"), 1, added);
        EXPECT_STREQ(GetLineText(VPath("t.txt"), 1).CStr(), added);
        GetLineText(VPath("other.txt"), 0);
        EXPECT_EQ(ReadFile(Path("t.txt")), c.written);
        EXPECT_STREQ(GetLineText(VPath("t.txt"), 0).CStr(), c.line);
        EXPECT_STREQ(GetLineText(VPath("t.txt"), 1).CStr(), added);
        // Moving away again makes the next case read its new t.txt from the disk.
        GetLineText(VPath("other.txt"), 0);
    }
}

// "Ã¤" in Windows-1252 is the UTF-8 form of "ä": written byte for byte, it would read back as that.
TEST_F(LineFilesTest, TextThatWouldReadBackAsUtf8IsWrittenAsUtf8) {
    WriteFile(Path("t.txt"), "J\xFCrgen\n");
    SetLine(VPath("t.txt"), 0, "\xC3\xA4");
    GetLineText(VPath("other.txt"), 0);
    // The file becomes UTF-8: 0xC3 turns into C3 83 and 0xA4 turns into C2 A4.
    EXPECT_EQ(ReadFile(Path("t.txt")), "\xC3\x83\xC2\xA4\r\n");
    EXPECT_STREQ(GetLineText(VPath("t.txt"), 0).CStr(), "\xC3\xA4");
}

TEST_F(LineFilesTest, UnchangedFilesAreNotRewritten) {
    WriteFile(Path("keep.txt"), "a\nb");
    GetLineText(VPath("keep.txt"), 0);
    GetLineText(VPath("other.txt"), 0);
    // A file that was only read keeps its LF ending and its missing final line break.
    EXPECT_EQ(ReadFile(Path("keep.txt")), "a\nb");
}

}  // namespace
}  // namespace kestrel::test
