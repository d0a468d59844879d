// Path spelling without regard to ASCII case or code page, on real folders: what each request
// finds, which of two names differing only in case wins, and that listings follow changes to a
// folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "base/paths_c.h"
#include "support/process.h"

namespace kestrel {
namespace {

// Each test gets a new temporary folder holding real files, so NativePath is checked against what
// is actually on disk.
class PathCase : public ::testing::Test {
protected:
    void SetUp() override {
        // "Levels/One" gives two folder levels to fold, and "Café" is a folder whose name holds a
        // non-ASCII UTF-8 letter.
        for (const char* folder : {"data", "Levels/One", "pair", "Café"})
            std::filesystem::create_directories(dir.File(folder));
        // The three spellings in "pair" give case twins to choose among, and one name is written
        // as escaped bytes rather than UTF-8. Every file holds "x", because only the names matter.
        for (const char* file : {"data/hero.bmp", "Levels/One/map.txt", "pair/Twin.txt", "pair/twin.txt",
                                 "pair/TWIN.txt", "\xE9t\xE9.txt", "Café/Menü.txt"})
            test::WriteFile(dir.File(file), "x");
    }
    // This does not normalise the path, so the "./", "//" and ".." in the case table pass
    // unchanged into both the request and the expected answer.
    std::string In(const std::string& path) const { return dir.path() + "/" + path; }

    test::TempDir dir;
};

TEST_F(PathCase, EachPartTakesTheSpellingOnDisk) {
    const struct {
        const char* request;
        const char* found;
        const char* what;
    } cases[] = {
        {"data/hero.bmp", "data/hero.bmp", "exact"},
        {"Data\\Hero.BMP", "data/hero.bmp", "another case, Windows separators"},
        {"LEVELS/one/MAP.txt", "Levels/One/map.txt", "every folder on the way"},
        {"data/../DATA/hero.BMP", "data/../data/hero.bmp", "'..' is kept as written"},
        {"./data//HERO.bmp", "./data//hero.bmp", "'.' and empty parts are kept"},
        {"pair/twin.txt", "pair/twin.txt", "the exact name wins over its case twins"},
        {"pair/TWIN.txt", "pair/TWIN.txt", "each twin is found by its own spelling"},
        {"pair/tWIN.TXT", "pair/TWIN.txt", "with no exact name, the byte-wise smallest"},
        {"DATA/new.txt", "data/new.txt", "a new file goes into the folder's real spelling"},
        {"Nowhere/Hero.bmp", "Nowhere/Hero.bmp", "an unknown folder keeps the rest as written"},
        {"data/hero.bmp/x", "data/hero.bmp/x", "a file is not a folder"},
        {"\xC9T\xC9.TXT", "ÉTÉ.TXT", "only ASCII letters fold; a missing name is spelt in UTF-8"},
        {"\xE9T\xE9.TXT", "\xE9t\xE9.txt", "the ASCII letters beside them still do"},
        {"CAF\xE9/Men\xFC.TXT", "Café/Menü.txt", "Windows-1252 finds the UTF-8 names, in any case"},
        {"caf\xE9/Neu.txt", "Café/Neu.txt", "a new file goes into the UTF-8 folder's spelling"},
    };
    for (const auto& c : cases) {
        // Both sides get the same folder prefix, so only the part after it can differ between the
        // request and the answer.
        EXPECT_EQ(NativePath(In(c.request).c_str()), In(c.found)) << c.what;
        // Relative to the current folder, as game code usually writes them.
        std::filesystem::path before = std::filesystem::current_path();
        // This changes the current folder for the whole process. EXPECT_EQ does not return early
        // on failure, so the next line always restores it before the next case.
        std::filesystem::current_path(dir.path());
        EXPECT_EQ(NativePath(c.request), c.found) << c.what << " (relative)";
        std::filesystem::current_path(before);
    }
    // An empty path and a null pointer both give an empty string.
    EXPECT_EQ(NativePath(""), "");
    EXPECT_EQ(NativePath(nullptr), "");
}

TEST_F(PathCase, ListingsFollowChangesToTheFolder) {
    // The file does not exist yet, so the folder takes its disk spelling "data" while the missing
    // name keeps the spelling it was asked with.
    EXPECT_EQ(NativePath(In("DATA/LATER.TXT").c_str()), In("data/LATER.TXT"));
    test::WriteFile(dir.File("data/later.txt"), "x");
    EXPECT_EQ(NativePath(In("DATA/LATER.TXT").c_str()), In("data/later.txt")) << "a file made just now";
    std::remove(dir.File("data/later.txt").c_str());
    EXPECT_EQ(NativePath(In("DATA/LATER.TXT").c_str()), In("data/LATER.TXT")) << "and removed again";

    // A folder left alone for a while is listed once and trusted; a change still shows.
    std::filesystem::create_directories(dir.File("old"));
    test::WriteFile(dir.File("old/a.txt"), "x");
    // The folder's modification time is set one hour back, so it looks like a folder that has long
    // been left alone.
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(dir.File("old"), longAgo);
    EXPECT_EQ(NativePath(In("OLD/A.TXT").c_str()), In("old/a.txt"));
    // Creating b.txt adds an entry, which sets the folder's modification time back to now. The
    // lookup must see that change, even after listing the folder once as old.
    test::WriteFile(dir.File("old/b.txt"), "x");
    EXPECT_EQ(NativePath(In("OLD/B.TXT").c_str()), In("old/b.txt"));
}

}  // namespace
}  // namespace kestrel
