// Every loader that does not find its file says so in the error log: one line naming the path
// as the game gave it and the folder it was looked for in (and the archive, when one was read).
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/shoebox_c.h"
#include "files/ini_files.h"
#include "files/line_files.h"
#include "gfx2d/fonts.h"
#include "gfx2d/images.h"
#include "gfx2d/render_state.h"
#include "media/media_fixture.h"
#include "media/music.h"
#include "media/sound.h"

namespace kestrel::test {
namespace {

// One loader under test: `what` only labels failure messages, and `load` calls the loader with the
// path.
struct Loader {
    const char* what;
    std::function<void(const ValueString&)> load;
};

// Built once, on first call, as a function-local static, so every test runs the same ten loaders
// in the same order. The numeric arguments only fill each loader's other parameters; the tests
// look at nothing but the log lines the call adds.
const std::vector<Loader>& Loaders() {
    static const std::vector<Loader> loaders = {
        {"sprite", [](const ValueString& p) { LoadSprite(p, 1); }},
        {"bump texture", [](const ValueString& p) { LoadBumpTexture(p, 2); }},
        {"font", [](const ValueString& p) { LoadFont(p, 3); }},
        {"background", [](const ValueString& p) { LoadBackground(p); }},
        {"faded background", [](const ValueString& p) { LoadBackgroundFaded(p); }},
        {"sound", [](const ValueString& p) { LoadSound(p, 1, 1); }},
        {"music", [](const ValueString& p) { PlayMusic(p); }},
        {"video", [](const ValueString& p) { PlayVideo(p); }},
        {"key/value file", [](const ValueString& p) { OpenIniFile(p); }},
        {"line file", [](const ValueString& p) { GetLineText(p, 1); }},
    };
    return loaders;
}

// Each test runs with the temporary folder as the working directory, so a relative name such as
// "absent.bmp" is looked for there and the log's folder is `dir.path()` plus a slash.
class MissingFile : public MediaWindow {
protected:
    void SetUp() override {
        MediaWindow::SetUp();
        // Saves the starting folder so TearDown can go back to it; a null result from getcwd fails
        // the setup before chdir runs.
        ASSERT_TRUE(getcwd(oldFolder, sizeof oldFolder));
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        SetShoebox(dir.path().c_str(), dir.path().c_str());  // a folder: no archive to read
    }
    void TearDown() override {
        // This runs while the temporary folder is still the working directory, before chdir
        // restores the old one.
        OpenIniFile("");
        EXPECT_EQ(chdir(oldFolder), 0);
        MediaWindow::TearDown();
    }
    // The lines the loader added to the log.
    std::vector<std::string> LinesOf(const Loader& loader, const std::string& path) {
        // Relies on the log only growing: with 3 lines before and 1 added by the loader, the
        // result is just that 1 line.
        size_t before = Log().size();
        loader.load(path.c_str());
        std::vector<std::string> log = Log();
        return std::vector<std::string>(log.begin() + before, log.end());
    }
    // `rfind(..., 0) == 0` is a prefix test, so only "File ..." lines count and any other line the
    // loader writes is ignored.
    std::vector<std::string> MissingLines(const Loader& loader, const std::string& path) {
        std::vector<std::string> found;
        for (const std::string& line : LinesOf(loader, path))
            if (line.rfind("File ", 0) == 0) found.push_back(line);
        return found;
    }

    char oldFolder[4096] = {};
};

// The cases check the wording across four path shapes. A backslash path is printed as given, while
// its folder uses "/". An absolute path's folder is taken from the path itself. A newline in the
// name is printed as "?".
TEST_F(MissingFile, EachLoaderNamesThePathAsGivenAndTheFolderLookedIn) {
    struct Case {
        std::string path;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"absent.bmp", "File not found: absent.bmp (looked in " + dir.path() + "/)"},
        {"pics\\Absent.png", "File not found: pics\\Absent.png (looked in " + dir.path() + "/pics/)"},
        {dir.File("gone/x.wav"), "File not found: " + dir.File("gone/x.wav") + " (looked in " + dir.File("gone/") + ")"},
        {"two\nlines", "File not found: two?lines (looked in " + dir.path() + "/)"},
    };
    // Ten loaders times four cases gives forty checks, and each must produce exactly one "File "
    // line.
    for (const Loader& loader : Loaders())
        for (const Case& c : cases)
            EXPECT_EQ(MissingLines(loader, c.path), std::vector<std::string>{c.line}) << loader.what;
}

TEST_F(MissingFile, AFolderOrAnUnreadableFileIsNamedAsUnreadable) {
    // The name now exists but is a folder, so the expected wording changes from "not found" to
    // "cannot be read".
    ASSERT_EQ(mkdir(dir.File("folder.bmp").c_str(), 0755), 0);
    for (const Loader& loader : Loaders())
        EXPECT_EQ(MissingLines(loader, "folder.bmp"),
                  std::vector<std::string>{"File cannot be read: folder.bmp (looked in " + dir.path() + "/)"})
            << loader.what;
}

// The archive holds only "other.bmp", so "absent.bmp" is missing from both places. The folder
// named is still the working directory, followed by the archive's path.
TEST_F(MissingFile, AnArchiveThatWasSearchedIsNamedToo) {
    std::vector<uint8_t> archive;
    ASSERT_TRUE(BuildShoeboxArchive({{"other.bmp", {1, 2, 3}}}, false, archive));
    WriteFile(dir.File("game.box"), std::string(archive.begin(), archive.end()));
    SetShoebox(dir.File("game.box").c_str(), dir.File("game.box").c_str());
    for (const Loader& loader : Loaders())
        EXPECT_EQ(MissingLines(loader, "absent.bmp"),
                  std::vector<std::string>{"File not found: absent.bmp (looked in " + dir.path() +
                                           "/ and in the archive " + dir.File("game.box") + ")"})
            << loader.what;
}

// An empty name may still add other lines; only "File " lines must be absent.
TEST_F(MissingFile, AnEmptyNameAsksForNoFileAndLeavesNoLine) {
    for (const Loader& loader : Loaders()) EXPECT_TRUE(MissingLines(loader, "").empty()) << loader.what;
}

}  // namespace
}  // namespace kestrel::test
