// ListDirectory: folders first (with "." and ".."), then the files its wildcard matches, in a
// real folder; symbolic links count as what they point to. The enumeration order is the file
// system's, so the tests compare sets and counts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "files/files_fixture.h"
#include "kestrel.h"
#include "system/services_c.h"

namespace kestrel {
namespace {

// ListDirectory packs two counts into one number, folders times this scale plus files: three
// folders and two files give 3 * 65536 + 2 = 196610.
constexpr double kFolderScale = 65536;

// ListDirectory is called with a bare pattern, so it lists the current folder; the fixture moves
// the process into the temporary folder for each test.
class ListDirectoryTest : public test::FilesTest {
protected:
    std::string oldFolder;

    // The working folder is saved before the change, so that TearDown can return to it and later
    // tests start where they began.
    void SetUp() override {
        FilesTest::SetUp();
        // If the path is longer than the buffer, getcwd returns null and the assertion stops the
        // test before anything changes folder.
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        oldFolder = here;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        // EXPECT rather than ASSERT, so a failed chdir still lets the base TearDown run and remove
        // the temporary folder.
        EXPECT_EQ(chdir(oldFolder.c_str()), 0);
        FilesTest::TearDown();
    }

    void MakeFiles(std::initializer_list<const char*> names) {
        for (const char* name : names) test::WriteFile(Path(name), "x");
    }
    // Copies the half-open range [from, to) into a set, because folders and files each come in the
    // file system's order.
    static std::set<std::string> Names(TextArray& names, int from, int to) {
        std::set<std::string> set;
        for (int i = from; i < to; ++i) set.insert(names.At(i).CStr());
        return set;
    }
};

// "b.TXT" matches case-insensitively. "notes.txt.bak" fails because the pattern must cover the
// whole name. Folder "d" is listed though it does not match "*.txt".
TEST_F(ListDirectoryTest, FoldersComeFirstThenTheMatchingFiles) {
    MakeFiles({"a.txt", "b.TXT", "c.png", "notes.txt.bak"});
    ASSERT_EQ(mkdir(Path("d").c_str(), 0755), 0);
    TextArray names;
    EXPECT_EQ(ListDirectory("*.txt", names), 3 * kFolderScale + 2);
    ASSERT_EQ(ArrayDimension(names, 0), 5);
    EXPECT_EQ(Names(names, 0, 3), (std::set<std::string>{".", "..", "d"}));
    EXPECT_EQ(Names(names, 3, 5), (std::set<std::string>{"a.txt", "b.TXT"}));
}

// "linkdir" counts as a folder and "link.dat" as a file. "broken.dat", whose target is missing,
// still counts as a file: 4 * 65536 + 3.
TEST_F(ListDirectoryTest, SymbolicLinksCountAsWhatTheyPointTo) {
    MakeFiles({"real.dat"});
    ASSERT_EQ(mkdir(Path("realdir").c_str(), 0755), 0);
    ASSERT_EQ(symlink("realdir", Path("linkdir").c_str()), 0);
    ASSERT_EQ(symlink("real.dat", Path("link.dat").c_str()), 0);
    ASSERT_EQ(symlink("missing", Path("broken.dat").c_str()), 0);
    TextArray names;
    EXPECT_EQ(ListDirectory("*", names), 4 * kFolderScale + 3);
    EXPECT_EQ(Names(names, 0, 4), (std::set<std::string>{".", "..", "realdir", "linkdir"}));
    EXPECT_EQ(Names(names, 4, 7), (std::set<std::string>{"real.dat", "link.dat", "broken.dat"}));
}

// An empty pattern matches only an empty name, so no file qualifies. The 100-element array with a
// stale entry shrinks to the two folders, and the result is 2 * 65536 = 131072.
TEST_F(ListDirectoryTest, APatternMatchingNothingLeavesTheFoldersAndRedimensionsTheArray) {
    MakeFiles({"a.txt"});
    TextArray names;
    DimTextArray(names, 100);
    names.At(50) = "stale";
    EXPECT_EQ(ListDirectory("", names), 2 * kFolderScale);
    EXPECT_EQ(ArrayDimension(names, 0), 2);
    EXPECT_EQ(Names(names, 0, 2), (std::set<std::string>{".", ".."}));
}

// The table shows these rules. "?" takes exactly one character but never a dot. "*" takes any run,
// even an empty one. ASCII letters ignore case. Brackets are literal. "*.*" needs a dot, and
// "a*?*" needs at least two characters.
TEST(Wildcard, MatchesByTheStatedRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"abc", "a?c", true},          {"a.c", "a?c", false},        {"ABC.Txt", "abc.tXT", true},
        {"abc", "*", true},            {"", "*", true},              {"", "", true},
        {"a", "", false},              {"", "?", false},             {"abc", "a**c", true},
        {"abcbc", "a*bc", true},       {"abcbd", "a*bc", false},     {"x.tar.gz", "*.gz", true},
        {"readme", "*.*", false},      {"a.b", "*?b", false},        {"ab", "a*?*", true},
        {"a", "a*?*", false},          {"abc", "abcd", false},       {"abcd", "abc", false},
        {"mississippi", "m*iss*ppi", true}, {"mississippi", "m*iss*ipi", false},
        {"\xC4.txt", "\xE4.txt", false}, {"[a].txt", "[a].txt", true}, {"a", "[a]", false},
    };
    // The streamed message names the failing name and pattern pair, since the loop alone would not
    // say which case failed.
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches) << '"' << c.name << "\" ~ \"" << c.pattern << '"';
}

}  // namespace
}  // namespace kestrel
