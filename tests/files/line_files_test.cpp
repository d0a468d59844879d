// Line-record files: lookups by number, changes, write-back and recorded errors.
#include <cmath>

#include "files_fixture.h"

namespace kestrel::test {
namespace {

class LineFilesTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ErrorCode = 0;
    }
};

TEST_F(LineFilesTest, ReadsLinesByNumber) {
    WriteFile(Path("two.txt"), "first  \r\nsecond\t\t\n");
    ValueString file = VPath("two.txt");
    EXPECT_STREQ(GetLineText(file, 0).CStr(), "first  ");   // trailing spaces stay
    EXPECT_STREQ(GetLineText(file, 1.9).CStr(), "second");  // tabs are control bytes
    EXPECT_STREQ(GetLineText(file, 2).CStr(), "NO_DATA");
    EXPECT_STREQ(GetLineText(file, 3).CStr(), "NO_DATA");
    EXPECT_EQ(ErrorCode, 0);
}

TEST_F(LineFilesTest, BadLineNumbersRecordError7AndGoOn) {
    WriteFile(Path("f.txt"), "a\n");
    for (double index : {256.0, -1.0, 1e300, double(NAN)}) {
        ErrorCode = 0;
        EXPECT_STREQ(GetLineText(VPath("f.txt"), index).CStr(), "NO_DATA") << index;
        EXPECT_EQ(ErrorCode, 7) << index;
        ErrorCode = 0;
        SetLine(VPath("f.txt"), index, "x");
        EXPECT_EQ(ErrorCode, 7) << index;
    }
    EXPECT_STREQ(GetLineText(VPath("f.txt"), 255).CStr(), "NO_DATA");
    EXPECT_STREQ(GetLineText(VPath("f.txt"), -0.5).CStr(), "a");  // truncates to 0
    EXPECT_EQ(ReadFile(Path("f.txt")), "a\n");
}

TEST_F(LineFilesTest, AMissingFileAnswersNoFileAndRecordsError3) {
    EXPECT_STREQ(GetLineText(VPath("missing.txt"), 0).CStr(), "NO_FILE");
    EXPECT_EQ(ErrorCode, 3);
    std::filesystem::create_directory(Path("folder"));
    ErrorCode = 0;
    EXPECT_STREQ(GetLineText(VPath("folder"), 0).CStr(), "NO_FILE");
    EXPECT_EQ(ErrorCode, 3);
}

TEST_F(LineFilesTest, SetLineInANewFileIsWrittenWhenAnotherFileIsUsed) {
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
    SetLine(VPath("s.txt"), 0, "one\r\ntwo");
    SetLine(VPath("s.txt"), 1, std::string(2000, 'x').c_str());
    EXPECT_STREQ(GetLineText(VPath("s.txt"), 0).CStr(), "one");
    EXPECT_EQ(GetLineText(VPath("s.txt"), 1).Length(), 1023u);
    GetLineText(VPath("other.txt"), 0);
    EXPECT_EQ(ReadFile(Path("s.txt")), "one\r\n" + std::string(1023, 'x') + "\r\n");
}

TEST_F(LineFilesTest, UnchangedFilesAreNotRewritten) {
    WriteFile(Path("keep.txt"), "a\nb");
    GetLineText(VPath("keep.txt"), 0);
    GetLineText(VPath("other.txt"), 0);
    EXPECT_EQ(ReadFile(Path("keep.txt")), "a\nb");
}

}  // namespace
}  // namespace kestrel::test
