// Every command family that opens a file finds it however a game written on Windows spells
// its case, and writes go into the folders (and files) that are already there.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "kestrel.h"
#include "support/process.h"

namespace kestrel {
namespace {

class CommandsIgnoreCase : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.File("data"));
        test::WriteFile(dir.File("data/hero.bmp"), "BM-picture");
        test::WriteFile(dir.File("data/scores.ini"), "[best]\r\nname=kes\r\n");
        test::WriteFile(dir.File("data/book.txt"), "first\r\nsecond\r\n");
        std::vector<uint8_t> archive;
        ASSERT_TRUE(BuildShoeboxArchive({{"packed.png", {'P', 'N', 'G'}}}, false, archive));
        test::WriteFile(dir.File("data/pics.sbx"), std::string(archive.begin(), archive.end()));
        before = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override {
        OpenIniFile("");
        GetLineText("", 0);
        SetShoeboxPath(ImageShoebox, "");
        std::filesystem::current_path(before);
    }
    // The names in the data folder, to see that no second spelling of a file appeared.
    std::vector<std::string> DataFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("data")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempTmpdir tmp;
    test::TempDir dir;
    std::filesystem::path before;
};

TEST_F(CommandsIgnoreCase, ReadingFindsTheFileInAnyCase) {
    // Pictures, fonts, sounds, music and video are all found through the data-file look-up.
    std::string found;
    EXPECT_TRUE(ResolveDataFile(ImageShoebox, "Data\\Hero.BMP", found));
    EXPECT_EQ(found, "data/hero.bmp");
    EXPECT_TRUE(ResolveDataFile(DataShoebox, "DATA/HERO.bmp", found));
    EXPECT_EQ(found, "data/hero.bmp");

    EXPECT_EQ(FileExists("DATA\\HERO.BMP"), 1);
    EXPECT_EQ(FileSizeOf("Data/Hero.bmp"), 10);
    ASSERT_EQ(OpenFile(0, "dAtA\\hErO.bMp", 1), 1);
    ValueString text;
    ReadText(0, text, 2);
    CloseFile(0);
    EXPECT_STREQ(text.CStr(), "BM");

    OpenIniFile("Data\\Scores.INI");
    EXPECT_STREQ(ReadIniValue("best", "name").CStr(), "kes");
    EXPECT_STREQ(GetLineText("DATA\\BOOK.TXT", 1).CStr(), "second");

    SetShoebox("Data\\Pics.SBX", "");
    ASSERT_TRUE(ResolveDataFile(ImageShoebox, "gfx/PACKED.png", found)) << "the archive itself, in another case";
    EXPECT_EQ(test::ReadFile(found), "PNG");
}

TEST_F(CommandsIgnoreCase, WritingReplacesTheFileThatIsThereAndUsesTheFoldersSpelling) {
    OpenIniFile("DATA\\SCORES.INI");
    WriteIniValue("best", "name", "ada");
    SaveIniFile();
    EXPECT_EQ(test::ReadFile(dir.File("data/scores.ini")), "[best]\r\nname=ada\r\n");

    SetLine("Data\\Book.txt", 0, "changed");
    GetLineText("data/other.txt", 0);  // naming another file writes the changed one back
    EXPECT_EQ(test::ReadFile(dir.File("data/book.txt")), "changed\r\nsecond\r\n");

    ASSERT_EQ(OpenFile(1, "DATA\\New.bin", 0), 1);
    WriteText(1, "new");
    CloseFile(1);
    EXPECT_EQ(test::ReadFile(dir.File("data/New.bin")), "new");

    EXPECT_EQ(DataFolder(), (std::vector<std::string>{"New.bin", "book.txt", "hero.bmp", "pics.sbx", "scores.ini"}));
    RemoveFile("DATA/NEW.BIN");
    EXPECT_FALSE(test::FileExists(dir.File("data/New.bin")));
}

}  // namespace
}  // namespace kestrel
