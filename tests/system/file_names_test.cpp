// File names between the game's Windows-1252 text and the UTF-8 names on disk: a table of names
// created on disk, then listed, opened (in any ASCII case) and saved by the commands, and the
// folder texts, the log and the command line that carry names from the system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "data/data_files_c.h"
#include "files/files_fixture.h"
#include "kestrel.h"
#include "platform/code_page.h"

namespace kestrel {
namespace {

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

struct Name {
    const char* what;
    std::string onDisk;     // as the system spells it
    std::string game;       // as ListDirectory gives it to the game
    std::string created;    // what the game's "new-" + game creates on disk; empty: not tried
};

const Name kNames[] = {
    {"ASCII", "plain.txt", "plain.txt", "new-plain.txt"},
    {"Latin-1 letters", "Küche Größe.txt", "K\xFC" "che Gr\xF6\xDF" "e.txt", "new-Küche Größe.txt"},
    {"the euro sign and a letter of its row", "€ Œuvre.txt", "\x80 \x8Cuvre.txt", "new-€ Œuvre.txt"},
    // Given as its bytes on disk, which are no Windows-1252 text a new name could be made from.
    {"letters outside the code page", "日本 ok.txt", "日本 ok.txt", ""},
    // An older port wrote the game's bytes as they were; new files get UTF-8 names.
    {"Windows-1252 bytes on disk", "old-K\xFC" "che.txt", "old-K\xFC" "che.txt", "new-old-Küche.txt"},
};

// A name from the system turns into Windows-1252 only as a whole and only when it comes back
// unchanged; else it keeps its bytes.
TEST(NameFromTheSystem, ConvertsOnlyWhatTurnsBackTheSame) {
    const struct {
        std::string utf8, game;
    } cases[] = {
        {"plain", "plain"}, {"", ""}, {"Küche", "K\xFC" "che"}, {"€‚Ÿ", "\x80\x82\x9F"},
        {"\xC2\x81", "\x81"},                    // a C1 control: the byte the code page leaves free
        {"Küche 日本", "Küche 日本"},              // one character the code page lacks
        {"K\xFC" "che", "K\xFC" "che"},            // not UTF-8: an older port's bytes
        {"\xC0\xAF", "\xC0\xAF"}, {"\xED\xA0\x80", "\xED\xA0\x80"},  // overlong, surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Cp1252NameFromUtf8(c.utf8), c.game) << c.utf8;
        if (c.game != c.utf8) EXPECT_EQ(platform::Utf8FromCp1252Bytes(c.game), c.utf8);
    }
}

class FileNames : public test::FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        before = std::filesystem::current_path();
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        std::filesystem::current_path(before);
        FilesTest::TearDown();
    }
    std::set<std::string> Listed(const char* pattern) {
        TextArray names;
        double counts = ListDirectory(pattern, names);
        std::set<std::string> set;
        for (int i = 0; i < static_cast<int>(counts) % 65536 + static_cast<int>(counts) / 65536; ++i)
            set.insert(names.At(i).CStr());
        return set;
    }
    static std::string Contents(const std::string& gameName) {
        if (OpenFile(0, gameName.c_str(), 1) != 1) return "(cannot open)";
        ValueString text;
        ReadText(0, text, FileSizeOf(gameName.c_str()));
        CloseFile(0);
        return text.CStr();
    }
    size_t EntriesOnDisk() const {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++count;
        return count;
    }

    test::TempTmpdir tmp;
    std::filesystem::path before;
};

TEST_F(FileNames, NamesOnDiskAreListedOpenedAndSavedInTheGamesCodePage) {
    for (const Name& name : kNames) test::WriteFile(Path(name.onDisk), name.what);
    std::set<std::string> listed = Listed("*.txt");
    for (const Name& name : kNames) {
        SCOPED_TRACE(name.what);
        EXPECT_EQ(listed.count(name.game), 1u);
        EXPECT_EQ(Contents(name.game), name.what);
        EXPECT_EQ(FileExists(UpperAscii(name.game).c_str()), 1) << "found in another ASCII case";
        std::string found;
        EXPECT_TRUE(ResolveDataFile(DataShoebox, name.game.c_str(), found));
        EXPECT_EQ(found, name.onDisk);

        size_t entries = EntriesOnDisk();
        ASSERT_EQ(OpenFile(1, name.game.c_str(), 0), 1);
        WriteText(1, "saved");
        CloseFile(1);
        EXPECT_EQ(test::ReadFile(Path(name.onDisk)), "saved");
        EXPECT_EQ(EntriesOnDisk(), entries) << "the file was replaced, no second spelling made";
        if (name.created.empty()) continue;
        CopyFileContents(name.game.c_str(), ("new-" + name.game).c_str());
        EXPECT_EQ(test::ReadFile(Path(name.created)), "saved");
    }
}

TEST_F(FileNames, FoldersAndTheLogSpeakTheGamesCodePage) {
    std::filesystem::create_directories(Path("Bücher €/日本"));
    test::WriteFile(Path("Bücher €/Küche.txt"), "inside");
    EXPECT_EQ(Listed("*").count("B\xFC" "cher \x80"), 1u);
    EXPECT_EQ(FileExists("b\xFC" "cher \x80\\K\xFC" "CHE.TXT"), 1);

    ASSERT_EQ(SetCurrentDir("B\xFC" "cher \x80/日本"), 1);
    std::string here = GetCurrentDir().CStr();
    EXPECT_EQ(here, Path("Bücher €/日本/")) << "a name the code page cannot hold keeps its bytes";
    ASSERT_EQ(SetCurrentDir(".."), 1);
    EXPECT_EQ(std::string(GetCurrentDir().CStr()), std::string(dir.path()) + "/B\xFC" "cher \x80/");
    EXPECT_EQ(SetCurrentDir(here.c_str()), 1);

    ASSERT_EQ(SetCurrentDir(".."), 1);
    std::string found;
    EXPECT_FALSE(ResolveDataFile(DataShoebox, "Gr\xF6\xDF" "e.bmp", found));
    EXPECT_EQ(test::ReadFile(tmp.File("ErrorLog.txt")),
              "File not found: Größe.bmp (looked in " + Path("Bücher €/") + ")\r\n")
        << "log lines are UTF-8 on disk";
}

}  // namespace
}  // namespace kestrel
