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
