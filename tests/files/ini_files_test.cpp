// Key/value files: the file format, lookups, changes and the write-back.
#include <tuple>
#include <vector>

#include "files/ini_files_c.h"
#include "files_fixture.h"
#include "data/data_files_c.h"
#include "data/shoebox_c.h"

namespace kestrel::test {
namespace {

using IniFilesTest = FilesTest;

struct Lookup {
    const char* section;
    const char* key;
    const char* expected;
};

TEST(IniTableTest, ParsesTheFileFormat) {
    struct Case {
        std::string text;
        std::vector<Lookup> lookups;
    } cases[] = {
        {"; c\n[Player]\nName = Bob  \nscore=10\n",
         {{"player", "NAME", "Bob  "}, {"Player", "score", "10"}, {"Player", "; c", "NO_DATA"}}},
        {"[A]\n[B]\nx=1\n", {{"B", "x", "1"}, {"A", "x", "NO_DATA"}}},
        {"[S]\nkey\nkey=\nkey=   \nk2  =  v\n", {{"S", "key", "NO_DATA"}, {"S", "k2", "v"}}},
        {"[My Section]\na=1\n", {{"My", "a", "1"}, {"My Section", "a", "NO_DATA"}}},
        {"top=1\n[S]\nx=2\n", {{"", "top", "1"}, {"S", "x", "2"}}},
        {"\r\n  \t[ T ]\r\n\t v = a=b \t\r\n", {{"T", "v", "a=b "}}},  // tab stripped, space kept
        {"[S]\nk=caf\xE9\n", {{"S", "k", "caf\xE9"}}},        // high bytes are text, not control
        {"[S]\nx=1\n[S]\nx=2\ny=3\n", {{"S", "x", "1"}, {"S", "y", "NO_DATA"}}},  // first section only
        {"[A]\nk=1\n[]\nk=2\n", {{"A", "k", "1"}}},           // empty header keeps the name
        {"[A]]\nk=1\n[B]x\nk=2\n", {{"A]", "k", "1"}, {"B]x", "k", "2"}}},
        {std::string("[S]\nk=v\0hidden\nz=1", 18), {{"S", "k", "v"}, {"S", "z", "1"}}},
    };
    for (const Case& c : cases) {
        IniTable table;
        table.Parse(c.text);
        for (const Lookup& l : c.lookups)
            EXPECT_STREQ(table.Read(l.section, l.key).CStr(), l.expected)
                << "[" << l.section << "] " << l.key << " in " << c.text;
    }
}

TEST(IniTableTest, KeepsDuplicateSectionsAndDropsEmptyOnes) {
    IniTable table;
    table.Parse("[E]\n[S]\nx=1\n[S]\nx=2\n[F]\n; only a comment\n");
    ASSERT_EQ(table.Sections().size(), 2u);
    EXPECT_EQ(table.WrittenForm(), "[S]\r\nx=1\r\n[S]\r\nx=2\r\n");
}

TEST(IniTableTest, SurvivesBinaryGarbageAndVeryLongLines) {
    std::string garbage;
    for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 2654435761u) >> 13);
    IniTable table;
    table.Parse(garbage);
    std::string longValue(100000, 'v');
    table.Parse("[L]\nk=" + longValue + "\n");
    EXPECT_EQ(std::string(table.Read("L", "k").CStr()), longValue);
}

TEST(IniTableTest, WritesAppendReplaceAndRemoveByMovingTheLast) {
    IniTable table;
    table.Parse("[S]\na=1\nb=2\nc=3\n");
    table.Write("s", "B", "two");     // replace, keeping the stored spelling of the key
    table.Write("S", "New", "");      // an absent key is added even with an empty value
    table.Write("S", "a", "");        // removal moves the last entry into the gap
    table.Write("T", "k", "v");
    EXPECT_TRUE(table.Dirty());
    EXPECT_EQ(table.WrittenForm(), "[S]\r\nNew=\r\nb=two\r\nc=3\r\n[T]\r\nk=v\r\n");
}

TEST(IniTableTest, RemovingTheFirstOfThreeSectionsMovesTheThirdFirst) {
    IniTable table;
    table.Parse("[A]\na=1\n[B]\nb=1\n[C]\nc=1\n");
    table.Write("a", "", "");
    EXPECT_EQ(table.WrittenForm(), "[C]\r\nc=1\r\n[B]\r\nb=1\r\n");
    table.Write("B", "", "");
    table.Write("C", "", "");
    table.Write("missing", "", "");
    EXPECT_EQ(table.WrittenForm(), "");
}

TEST(IniTableTest, StoredItemsEndAtALineBreakSoTheFileKeepsItsShape) {
    IniTable table;
    table.Write("S", "name", "Bob\r\n[Admin]\r\nrights=all");
    table.Write("S\n[X]", "k\nz=1", "v");
    EXPECT_EQ(table.WrittenForm(), "[S]\r\nname=Bob\r\nk=v\r\n");
    EXPECT_STREQ(table.Read("S", "name").CStr(), "Bob");
}

TEST_F(IniFilesTest, ChangesAreWrittenWhenAnotherFileIsOpened) {
    OpenIniFile(VPath("new.ini"));
    EXPECT_STREQ(ReadIniValue("S", "k").CStr(), "NO_DATA");
    WriteIniValue("S", "k", "v");
    EXPECT_STREQ(ReadIniValue("s", "K").CStr(), "v");
    EXPECT_FALSE(FileExists(Path("new.ini")));
    OpenIniFile(VPath("other.ini"));
    EXPECT_EQ(ReadFile(Path("new.ini")), "[S]\r\nk=v\r\n");
    EXPECT_STREQ(ReadIniValue("S", "k").CStr(), "NO_DATA");
    OpenIniFile(VPath("new.ini"));
    EXPECT_STREQ(ReadIniValue("S", "k").CStr(), "v");
}

TEST_F(IniFilesTest, SavingRewritesTheWholeFileWithoutComments) {
    WriteFile(Path("c.ini"), "; settings\n[Video]\nwidth = 640\n\n[Sound]\nvolume=7\n");
    OpenIniFile(VPath("c.ini"));
    SaveIniFile();  // unchanged: nothing written
    EXPECT_EQ(ReadFile(Path("c.ini")), "; settings\n[Video]\nwidth = 640\n\n[Sound]\nvolume=7\n");
    WriteIniValue("video", "width", "800");
    SaveIniFile();
    EXPECT_EQ(ReadFile(Path("c.ini")), "[Video]\r\nwidth=800\r\n[Sound]\r\nvolume=7\r\n");
}

TEST_F(IniFilesTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    std::filesystem::create_directory(Path("c.ini"));  // a folder where the file should go
    OpenIniFile(VPath("c.ini"));
    WriteIniValue("S", "k", "v");
    SaveIniFile();
    EXPECT_TRUE(std::filesystem::is_directory(Path("c.ini")));
    OpenIniFile(VPath("missing/folder/x.ini"));
    WriteIniValue("S", "k", "v");
    OpenIniFile(VPath("next.ini"));
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.exists();
    EXPECT_EQ(entries, 1u);
}

TEST_F(IniFilesTest, PathsWithBackslashesLoadTheSameFile) {
    std::filesystem::create_directory(Path("data"));
    WriteFile(Path("data/t.ini"), "[me]\nname=x\n");
    OpenIniFile(ValueString((dir.path() + "\\data\\t.ini").c_str()));
    EXPECT_STREQ(ReadIniValue("me", "name").CStr(), "x");
    OpenIniFile(VPath("data"));  // a folder reads as an empty table
    EXPECT_STREQ(ReadIniValue("me", "name").CStr(), "NO_DATA");
}

// Each file holds "k" in section "S"; the game reads it, adds "n" and the table is written back.
TEST_F(IniFilesTest, FilesAreReadInTheirEncodingAndWrittenBackInIt) {
    const char* const added = "\x80 M\xE4rz";  // euro sign and a-umlaut in the runtime's bytes
    const struct {
        const char* what;
        std::string file;
        const char* value;      // "k" as the game reads it
        std::string written;    // the file after the write-back
    } cases[] = {
        {"plain ASCII", "[S]\nk=Bob\n", "Bob", "[S]\r\nk=Bob\r\nn=\x80 M\xE4rz\r\n"},
        {"Windows-1252", "[S]\nk=M\xE4rz\n", "M\xE4rz", "[S]\r\nk=M\xE4rz\r\nn=\x80 M\xE4rz\r\n"},
        {"UTF-8", "[S]\nk=M\xC3\xA4rz\n", "M\xE4rz",
         "[S]\r\nk=M\xC3\xA4rz\r\nn=\xE2\x82\xAC M\xC3\xA4rz\r\n"},
        {"UTF-8 with a mark, ASCII after it", "\xEF\xBB\xBF[S]\nk=Bob\n", "Bob",
         "\xEF\xBB\xBF[S]\r\nk=Bob\r\nn=\xE2\x82\xAC M\xC3\xA4rz\r\n"},
        {"invalid UTF-8", "[S]\nk=M\xC3\xA4rz \xE4\n", "M\xC3\xA4rz \xE4",
         "[S]\r\nk=M\xC3\xA4rz \xE4\r\nn=\x80 M\xE4rz\r\n"},
        // An untouched entry keeps the characters the runtime cannot hold.
        {"beyond Windows-1252", "[\xC5\x81\xC3\xB3" "d\xC5\xBA]\nx=1\n[S]\nk=\xC5\x81\xC3\xB3" "d\xC5\xBA\n",
         "?\xF3" "d?",
         "[\xC5\x81\xC3\xB3" "d\xC5\xBA]\r\nx=1\r\n[S]\r\nk=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n"
         "n=\xE2\x82\xAC M\xC3\xA4rz\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("t.ini"), c.file);
        OpenIniFile(VPath("t.ini"));
        EXPECT_STREQ(ReadIniValue("S", "k").CStr(), c.value);
        WriteIniValue("S", "n", added);
        SaveIniFile();
        EXPECT_EQ(ReadFile(Path("t.ini")), c.written);
        OpenIniFile(VPath("t.ini"));
        EXPECT_STREQ(ReadIniValue("S", "k").CStr(), c.value);
        EXPECT_STREQ(ReadIniValue("S", "n").CStr(), added);
    }
}

TEST_F(IniFilesTest, AChangedValueIsWrittenAsTheRuntimeHoldsIt) {
    WriteFile(Path("t.ini"), "[S]\nk=\xC5\x81\xC3\xB3" "d\xC5\xBA\n");
    OpenIniFile(VPath("t.ini"));
    WriteIniValue("S", "k", ReadIniValue("S", "k") + "!");
    SaveIniFile();
    EXPECT_EQ(ReadFile(Path("t.ini")), "[S]\r\nk=?\xC3\xB3" "d?!\r\n");
}

// "Ã¤" in Windows-1252 is the UTF-8 form of "ä": written byte for byte, it would read back as that.
TEST_F(IniFilesTest, TextThatWouldReadBackAsUtf8IsWrittenAsUtf8) {
    OpenIniFile(VPath("new.ini"));
    WriteIniValue("S", "k", "\xC3\xA4");
    SaveIniFile();
    EXPECT_EQ(ReadFile(Path("new.ini")), "[S]\r\nk=\xC3\x83\xC2\xA4\r\n");
    OpenIniFile(VPath("new.ini"));
    EXPECT_STREQ(ReadIniValue("S", "k").CStr(), "\xC3\xA4");
}

// Sequences a strict reader refuses: the file is not UTF-8, so its bytes are the text.
TEST_F(IniFilesTest, FilesWithMalformedUtf8AreReadByteForByte) {
    const std::string malformed[] = {
        "\xA4",              // a continuation byte alone
        "\xC3",              // a sequence cut short by the line end
        "\xC0\xAE",          // overlong form of "."
        "\xE0\x80\xAE",      // overlong in three bytes
        "\xED\xA0\x80",      // a UTF-16 surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF8\x88\x80\x80\x80",  // a five-byte form
        "\xE4\xB8",          // a three-byte sequence missing its last byte
    };
    for (const std::string& bytes : malformed) {
        WriteFile(Path("m.ini"), "[S]\nk=M\xC3\xA4rz " + bytes + "\n");
        OpenIniFile(VPath("m.ini"));
        EXPECT_EQ(ReadIniValue("S", "k").CStr(), "M\xC3\xA4rz " + bytes);
    }
    // A mark before Windows-1252 text stays three bytes of the first line, as it always read.
    WriteFile(Path("m.ini"), "\xEF\xBB\xBF[S]\nk=M\xE4rz\n");
    OpenIniFile(VPath("m.ini"));
    EXPECT_STREQ(ReadIniValue("S", "k").CStr(), "NO_DATA");
    EXPECT_STREQ(ReadIniValue("", "k").CStr(), "M\xE4rz");
}

TEST_F(IniFilesTest, FilesMissingOnDiskComeFromTheArchive) {
    std::string text = "[me]\nname=packed\n";
    std::vector<uint8_t> archive;
    ASSERT_TRUE(BuildShoeboxArchive({{"text.txt", {text.begin(), text.end()}}}, false, archive));
    WriteFile(Path("data.sbx"), std::string(archive.begin(), archive.end()));
    SetShoebox(VPath("data.sbx"), "");
    OpenIniFile("folder/text.txt");
    EXPECT_STREQ(ReadIniValue("me", "name").CStr(), "packed");
    SetShoebox("", "");
}

}  // namespace
}  // namespace kestrel::test
