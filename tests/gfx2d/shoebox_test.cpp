/*
 * Packing and building archives, and the runtime lookup that finds a data file on disk first and
 * otherwise unpacks the entry with the same file name from the current archive. The copy goes into
 * TMPDIR and is named "sbx", then two letters, then the stored entry name. An archive as these
 * tests build it by hand is a run of packed blocks, then entries of one length byte, the name and
 * two little-endian 32-bit values (position and stored size), then a zero byte, then "sbX" and the
 * directory's position. Each lookup through a Shoebox deletes the copy from the previous one, and
 * an archive found broken stays inactive until SetShoeboxPath is called again. The fixture points
 * TMPDIR at a folder of its own, and the tests also drive the shoebox command-line tool.
 */
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "image_fixtures.h"
#include "support/faults.h"
#include "support/process.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// Also the size of big.bin in the tool's fault test, so that file can never fit on the disk beside
// the old archive.
constexpr size_t kTmpfsBytes = 256 * 1024;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Keeps the low four bytes, low byte first. Negative values wrap: −5 becomes FB FF FF FF, and
// INT_MIN becomes 00 00 00 80.
std::string Le32(int64_t value) {
    std::string out;
    test::PutLe(out, uint64_t(value), 4);
    return out;
}

// One entry is 1 + name length + 8 bytes. The length is a single byte, which is why a length byte
// of 200 can point past the end.
std::string Entry(const std::string& name, int64_t position, int64_t storedSize) {
    return char(name.size()) + name + Le32(position) + Le32(storedSize);
}

// A packed block as the runtime reads it. Its first four bytes are the unpacked size, the claim
// that the hostile cases overwrite.
std::string Block(const std::string& contents) {
    std::vector<uint8_t> block;
    EXPECT_TRUE(PackShoeboxData(reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), block));
    return Text(block);
}

// Copies land in a temporary folder of the test's own.
class ShoeboxTest : public ::testing::Test {
protected:
    // Saves any existing TMPDIR so TearDown can restore or unset it, then points TMPDIR at the
    // test's own tmp folder, with setenv's overwrite flag set.
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        hadTmp = old != nullptr;
        if (old) oldTmp = old;
        fs::create_directory(tmp());
        setenv("TMPDIR", tmp().c_str(), 1);
    }
    // Clears the Shoebox's record of its last copy before TMPDIR goes back to what it was.
    void TearDown() override {
        box.extractedPath.clear();
        if (hadTmp) setenv("TMPDIR", oldTmp.c_str(), 1);
        else unsetenv("TMPDIR");
    }
    std::string tmp() const { return dir.File("tmp"); }
    // Lists everything in tmp except the error log, so an empty list means no copy was left.
    std::vector<std::string> TmpFiles() const {
        std::vector<std::string> names;
        // The error log, naming what was not found, lives there too.
        for (const auto& entry : fs::directory_iterator(tmp()))
            if (entry.path().filename() != "ErrorLog.txt") names.push_back(entry.path().filename());
        return names;
    }
    // Always calls SetShoeboxPath as well, which is also what makes a Shoebox made inactive by an
    // earlier broken archive active again.
    std::string WriteArchive(const std::string& bytes) {
        std::string path = dir.File("data.sbx");
        test::WriteFile(path, bytes);
        SetShoeboxPath(box, path.c_str());
        return path;
    }
    std::string WriteArchive(const std::vector<ShoeboxFile>& files, bool fromEnd) {
        std::vector<uint8_t> archive;
        EXPECT_TRUE(BuildShoeboxArchive(files, fromEnd, archive));
        return WriteArchive(Text(archive));
    }

    test::TempDir dir;
    Shoebox box;
    std::string out;
    bool hadTmp = false;
    std::string oldTmp;
};

TEST_F(ShoeboxTest, MissingFileIsUnpackedFromEitherPositionForm) {
    std::string picture = test::ReadFile(std::string(KESTREL_SHARED_DIR) + "/pngsuite/primary/basn2c08.png");
    for (bool fromEnd : {false, true}) {
        WriteArchive({{"OTHER.TXT", Bytes("x")}, {"TILE.PNG", Bytes(picture)}}, fromEnd);
        // No gfx folder exists, so the lookup falls to the archive and matches on the file name
        // alone.
        ASSERT_TRUE(ResolveDataFile(box, dir.File("gfx/tile.png").c_str(), out)) << fromEnd;
        EXPECT_EQ(fs::path(out).parent_path(), fs::path(tmp()));
        EXPECT_EQ(fs::path(out).filename().string().substr(0, 3), "sbx");
        // The name skips "sbx" and the two letters, and the rest is the stored name TILE.PNG, not
        // the requested tile.png.
        EXPECT_EQ(fs::path(out).filename().string().substr(5), "TILE.PNG");
        EXPECT_EQ(test::ReadFile(out), picture);
        EXPECT_EQ(box.extractedPath, out);

        std::string copy = out;  // the next lookup through the same archive deletes the copy
        EXPECT_FALSE(ResolveDataFile(box, "absent.png", out));
        EXPECT_FALSE(test::FileExists(copy));
        EXPECT_TRUE(box.extractedPath.empty());
        // A name the archive lacks is only a miss; the archive stays active.
        EXPECT_TRUE(box.active);
    }
}

TEST_F(ShoeboxTest, CopyNameCarriesTwoLettersFromPositionAndSize) {
    std::string block = Block("hello");
    WriteArchive(std::string(30, 'p') + block + Entry("a.txt", 30, int64_t(block.size())) + '\0' +
                 "sbX" + Le32(30 + int64_t(block.size())));
    ASSERT_TRUE(ResolveDataFile(box, "a.txt", out));
    // The letters are 'A' plus the entry's position mod 26, then 'A' plus its stored size mod 26.
    // Position 30 gives 30 % 26 = 4, which is 'E'.
    std::string expected = std::string("sbx") + char('A' + 30 % 26) + char('A' + block.size() % 26) + "a.txt";
    EXPECT_EQ(out, tmp() + "/" + expected);
    EXPECT_EQ(test::ReadFile(out), "hello");
}

TEST_F(ShoeboxTest, FilesOnDiskWinWithEitherSeparatorAndComeBackNative) {
    WriteArchive({{"b.txt", Bytes("archive")}}, false);
    fs::create_directory(dir.File("a"));
    test::WriteFile(dir.File("a/b.txt"), "disk");
    std::string backslashed = dir.path() + "\\a\\b.txt";
    // Backslashes are read as separators. The answer uses '/', and because the disk file wins,
    // nothing is unpacked.
    ASSERT_TRUE(ResolveDataFile(box, backslashed.c_str(), out));
    EXPECT_EQ(out, dir.File("a/b.txt")) << "the answer is always a native path";
    EXPECT_TRUE(TmpFiles().empty());

    // An empty name, a null name and a folder all answer false. The empty name also clears out.
    EXPECT_FALSE(ResolveDataFile(box, "", out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(ResolveDataFile(box, nullptr, out));
    EXPECT_FALSE(ResolveDataFile(box, dir.path().c_str(), out)) << "a folder is not a data file";
}

TEST_F(ShoeboxTest, NamesMatchWholeAndWithoutRegardToCase) {
    WriteArchive({{"tile.png.bak", Bytes("1")}, {"LE.PNG", Bytes("2")}, {"Tile.Png", Bytes("3")}}, true);
    // Only the last path part is looked up, matched whole and in any case. So Tile.Png matches,
    // but tile.png.bak and the shorter LE.PNG do not.
    ASSERT_TRUE(ResolveDataFile(box, "x\\TILE.PNG", out));
    EXPECT_EQ(test::ReadFile(out), "3");
    // Tile.Png ends with ile.png, but part of a name is no match.
    EXPECT_FALSE(ResolveDataFile(box, "ile.png", out));
    EXPECT_TRUE(box.active);
}

TEST_F(ShoeboxTest, ABrokenArchiveIsSkippedUntilSetAgain) {
    SetShoeboxPath(box, "");
    EXPECT_FALSE(ResolveDataFile(box, "a.txt", out));
    EXPECT_FALSE(box.active);

    SetShoeboxPath(box, dir.path().c_str());  // a folder, as at start-up
    EXPECT_FALSE(ResolveDataFile(box, "a.txt", out));
    EXPECT_FALSE(box.active);

    std::string path = WriteArchive("no trailer here");
    EXPECT_FALSE(ResolveDataFile(box, "a.txt", out));
    EXPECT_FALSE(box.active);
    std::vector<uint8_t> good;
    ASSERT_TRUE(BuildShoeboxArchive({{"a.txt", Bytes("A")}}, false, good));
    test::WriteFile(path, Text(good));
    // The file is now a good archive, but the Shoebox stays inactive until its path is set again.
    EXPECT_FALSE(ResolveDataFile(box, "a.txt", out)) << "still inactive";
    SetShoeboxPath(box, path.c_str());
    EXPECT_TRUE(ResolveDataFile(box, "a.txt", out));
}

TEST_F(ShoeboxTest, OnlyPlainNamesArePlainFileNames) {
    // Plain names contain no separators and no control characters such as tab or DEL, and are not
    // empty, "." or "..". The case "a..b" shows that ".." anywhere in a name is refused.
    for (const char* name : {"tile.png", "A B", "x.y.z", "~"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "a..b", "tab\there", "del\x7f"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
}

// One malformed archive: what is wrong with it, its bytes, and the name to ask for.
struct HostileArchive {
    const char* what;
    std::string bytes;
    const char* request;
};

std::vector<HostileArchive> HostileArchives() {
    std::string block = Block("payload");
    int64_t size = int64_t(block.size());
    // Builds archives with the block at position 0, the given entries straight after it, and a
    // trailer pointing at `directory`. Passing `size` points the directory just past the block.
    auto archive = [&](const std::string& entries, int64_t directory) {
        return block + entries + "sbX" + Le32(directory);
    };
    // Both keep the packed stream but overwrite its first four bytes, the claimed unpacked size.
    std::string claimsHuge = Le32(INT_MAX) + block.substr(4);
    std::string claimsNegative = Le32(-5) + block.substr(4);
    // The claim is 1000 and eight junk bytes follow, so the entry's stored size is 12.
    std::string garbage = Le32(1000) + std::string("\x11\xff\x00\x00\xfe\x01\x02\x03", 8);
    return {
        {"shorter than the trailer", "sbX\0\0", "a"},
        {"directory past the end", archive(Entry("a", 0, size) + '\0', INT_MAX), "a"},
        {"directory before the start", archive(Entry("a", 0, size) + '\0', INT_MIN), "a"},
        {"directory inside the trailer", archive("", size), "a"},
        {"directory without its end", archive(Entry("a", 0, size), size), "b"},
        {"name running past the end", archive(std::string(1, char(200)) + "abc", size), "a"},
        {"data position past the end", archive(Entry("a", INT_MAX, size) + '\0', size), "a"},
        {"negative data position", archive(Entry("a", -1, size) + '\0', size), "a"},
        {"negative form reaching before the start",
         archive(Entry("a", INT_MIN, size) + '\0', -18), "a"},
        {"stored size below 4", archive(Entry("a", 0, 3) + '\0', size), "a"},
        {"stored size past the end", archive(Entry("a", 0, INT_MAX) + '\0', size), "a"},
        {"negative stored size", archive(Entry("a", 0, -8) + '\0', size), "a"},
        {"unsafe name", archive(Entry("..", 0, size) + '\0', size), "x/.."},
        {"huge unpacked size", claimsHuge + Entry("a", 0, size) + '\0' + "sbX" + Le32(size), "a"},
        {"negative unpacked size", claimsNegative + Entry("a", 0, size) + '\0' + "sbX" + Le32(size), "a"},
        {"garbage stream", garbage + Entry("a", 0, 12) + '\0' + "sbX" + Le32(12), "a"},
    };
}

TEST_F(ShoeboxTest, HostileArchivesNeverEscapeOrOverreach) {
    for (const HostileArchive& hostile : HostileArchives()) {
        WriteArchive(hostile.bytes);
        bool found = ResolveDataFile(box, hostile.request, out);
        // A case may still find something, but the copy must sit in tmp and hold no more than the
        // largest claim, 1000 bytes. A miss must leave out empty.
        if (found) {
            EXPECT_EQ(fs::path(out).parent_path(), fs::path(tmp())) << hostile.what;
            EXPECT_LE(test::ReadFile(out).size(), 1000u) << hostile.what;  // never beyond the claim
        } else {
            EXPECT_EQ(out, "") << hostile.what;
        }
        // Every file left over must start with "sbx" and have no ".part" in its name. A ".part"
        // adds "!", which makes the comparison fail.
        for (const std::string& name : TmpFiles())
            EXPECT_EQ(name.substr(0, 3) + (name.find(".part") == std::string::npos ? "" : "!"), "sbx")
                << hostile.what << ": " << name;
        // The empty lookup deletes the last copy, so tmp must then be empty.
        EXPECT_FALSE(ResolveDataFile(box, "", out));
        EXPECT_TRUE(TmpFiles().empty()) << hostile.what;
    }
}

TEST_F(ShoeboxTest, TooBigClaimIsCutToWhatTheStreamHolds) {
    std::string block = Block("payload");
    WriteArchive(Le32(INT_MAX) + block.substr(4) + Entry("a", 0, int64_t(block.size())) + '\0' + "sbX" +
                 Le32(int64_t(block.size())));
    ASSERT_TRUE(ResolveDataFile(box, "a", out));
    EXPECT_EQ(test::ReadFile(out), "payload");
}

TEST_F(ShoeboxTest, ReleaseDeletesTheCopies) {
    WriteArchive({{"a.txt", Bytes("A")}}, false);
    // Uses the global ImageShoebox, which ReleaseShoeboxes handles, and sets it back to "" at the
    // end so later tests don't inherit it.
    SetShoeboxPath(ImageShoebox, box.archivePath.c_str());
    ASSERT_TRUE(ResolveDataFile(ImageShoebox, "a.txt", out));
    ASSERT_TRUE(test::FileExists(out));
    ReleaseShoeboxes();
    EXPECT_FALSE(test::FileExists(out));
    SetShoeboxPath(ImageShoebox, "");
}

// An unwritable temporary folder (read-only, or a mode the game may not write): the entry
// cannot be unpacked, nothing is left there, and the error log (kept writable) says which copy
// failed and why instead of "File not found".
TEST_F(ShoeboxTest, UnpackingIntoAnUnwritableTemporaryFolderSaysWhy) {
    // Two faults: a read-only disk that spares the error log, and a folder whose mode forbids
    // writing.
    const test::TmpfsFault faults[] = {
        {"Read-only file system", [](test::SmallTmpfs& disk) { return disk.MakeReadOnlyExcept("ErrorLog.txt"); },
         false},
        test::kTmpfsFaults[2],  // the log, made before, stays its owner's to write
    };
    for (const test::TmpfsFault& fault : faults) {
        SCOPED_TRACE(fault.reason);
        test::SmallTmpfs disk(tmp(), kTmpfsBytes);
        if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
        // The log is made before the fault is applied, so it stays writable and can record the
        // failure.
        test::WriteFile(tmp() + "/ErrorLog.txt", "");
        ASSERT_TRUE(fault.apply(disk));
        test::WithoutPermissionOverride owner(fault.withoutPermissionOverride);
        if (!owner.Failure().empty()) GTEST_SKIP() << owner.Failure();
        WriteArchive({{"TILE.PNG", Bytes("picture")}}, false);
        EXPECT_FALSE(ResolveDataFile(box, "tile.png", out));
        EXPECT_EQ(TmpFiles(), std::vector<std::string>());
        std::string log = test::ReadFile(tmp() + "/ErrorLog.txt");
        // The log must hold exactly one CRLF line, starting with the copy's path in tmp and ending
        // with the system's reason.
        std::string head = "Cannot save " + tmp() + "/", tail = std::string(": ") + fault.reason + "\r\n";
        EXPECT_EQ(log.substr(0, head.size()), head) << log;
        EXPECT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail) << log;
        EXPECT_EQ(test::CountIn(tmp() + "/ErrorLog.txt", "\r\n"), 1) << log;
    }
}

#ifdef KESTREL_SHOEBOX_TOOL
TEST_F(ShoeboxTest, ToolPacksListsAndExtractsBothForms) {
    std::string tool = KESTREL_SHOEBOX_TOOL;
    test::WriteFile(dir.File("one.txt"), "first file");
    std::string big(100000, '\0');
    // Bytes i × 7 mod 251 repeat only every 251 bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 % 251);
    test::WriteFile(dir.File("BIG.BIN"), big);
    for (std::string form : {"", "--from-end "}) {
        std::string archive = dir.File("packed.sbx");
        test::RunCommand(tool + " pack " + form + archive + " " + dir.File("one.txt") + " " + dir.File("BIG.BIN"));
        // The list output starts with the name, a tab and the size: "first file" is 10 bytes.
        EXPECT_EQ(test::RunCommand(tool + " list " + archive).substr(0, 11), "one.txt\t10\t") << form;

        SetShoeboxPath(box, archive.c_str());
        ASSERT_TRUE(ResolveDataFile(box, "big.bin", out)) << form;
        EXPECT_EQ(test::ReadFile(out), big);

        fs::create_directory(dir.File("out"));
        test::RunCommand(tool + " extract " + archive + " " + dir.File("out"));
        EXPECT_EQ(test::ReadFile(dir.File("out/one.txt")), "first file");
        EXPECT_EQ(test::ReadFile(dir.File("out/BIG.BIN")), big);
        fs::remove_all(dir.File("out"));
    }
}

// --from-end carries an archive inside another file (the game's program): the file keeps its
// bytes and its permissions, and the runtime finds the entries through the whole file.
TEST_F(ShoeboxTest, ToolAppendsFromTheEndWithoutCuttingTheTargetShort) {
    std::string tool = KESTREL_SHOEBOX_TOOL;
    std::string program(300000, 'p');
    test::WriteFile(dir.File("game"), program);
    // Only the owner bits are set, so the check after packing can show the exec bit kept.
    fs::permissions(dir.File("game"), fs::perms::owner_all);
    test::WriteFile(dir.File("hero.bmp"), "hero picture");
    EXPECT_EQ(test::RunCommand(tool + " pack --from-end " + dir.File("game") + " " + dir.File("hero.bmp") +
                               " >/dev/null; echo $?"), "0");
    std::string packed = test::ReadFile(dir.File("game"));
    ASSERT_GT(packed.size(), program.size());
    EXPECT_EQ(packed.substr(0, program.size()), program);
    EXPECT_EQ(fs::status(dir.File("game")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    SetShoeboxPath(box, dir.File("game").c_str());
    ASSERT_TRUE(ResolveDataFile(box, "hero.bmp", out));
    EXPECT_EQ(test::ReadFile(out), "hero picture");

    // A pack that fails (an unreadable input) leaves the target exactly as it was.
    EXPECT_EQ(test::RunCommand(tool + " pack --from-end " + dir.File("game") + " " + dir.File("none") +
                               " 2>/dev/null; echo $?"), "1");
    EXPECT_EQ(test::ReadFile(dir.File("game")), packed);
}

TEST_F(ShoeboxTest, ToolSaysWhatIsWrongAndHelpGoesToStandardOutput) {
    std::string tool = KESTREL_SHOEBOX_TOOL;
    test::WriteFile(dir.File("one.txt"), "first");
    std::string archive = dir.File("a.sbx");
    test::RunCommand(tool + " pack " + archive + " " + dir.File("one.txt"));
    const struct {
        std::string args;
        // Each expected output is stderr merged into stdout, followed by the exit status from echo
        // $?.
        std::string output;  // standard output and error, then the exit status
    } cases[] = {
        {"list " + dir.File("missing.sbx"), "shoebox: " + dir.File("missing.sbx") + " does not exist\n1"},
        {"list " + dir.File("one.txt"), "shoebox: " + dir.File("one.txt") + " is not a Shoebox archive\n1"},
        {"extract " + archive + " " + dir.File("out") + " nosuch",
         "shoebox: " + archive + " has no entry nosuch\n1"},
        {"extract " + archive + " " + dir.File("new/deeper") + " one.txt", "0"},
        {"extract " + archive + " " + dir.File("any/case") + " ONE.Txt", "0"},
        {"pack " + dir.File("b.sbx") + " " + dir.File("one.txt"),
         dir.File("one.txt") + " stored as one.txt\n0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::RunCommand(tool + " " + c.args + " 2>&1; echo $?"), c.output) << c.args;
    EXPECT_EQ(test::ReadFile(dir.File("new/deeper/one.txt")), "first") << "the folder is made";
    EXPECT_EQ(test::ReadFile(dir.File("any/case/one.txt")), "first") << "under the stored name";
    // An unknown command names itself and then prints usage (the "u"), exiting with 2. --help
    // prints usage on stdout alone and exits with 0.
    std::string unknown = test::RunCommand(tool + " frobnicate 2>&1; echo $?");
    EXPECT_EQ(unknown.substr(0, 37), "shoebox: unknown command frobnicate\nu");
    EXPECT_EQ(unknown.substr(unknown.size() - 2), "\n2") << "usage errors";
    std::string help = test::RunCommand(tool + " --help 2>/dev/null; echo $?");
    EXPECT_EQ(help.substr(0, 6), "usage:");
    EXPECT_EQ(help.substr(help.size() - 2), "\n0");
}

// A pack onto a full disk, into a read-only folder or into a folder it may not write fails with
// the system's reason and leaves the old archive whole, with no temporary file beside it. The
// tool runs from a child that has no permission override to hand on to it.
TEST_F(ShoeboxTest, ToolPackMeetingRealFaultsKeepsTheOldArchiveAndSaysWhy) {
    std::string tool = KESTREL_SHOEBOX_TOOL;
    test::WriteFile(dir.File("big.bin"), std::string(kTmpfsBytes, 'b'));
    for (const test::TmpfsFault& fault : test::kTmpfsFaults) {
        test::SmallTmpfs disk(dir.File("disk"), kTmpfsBytes);
        if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
        std::string archive = dir.File("disk/old.sbx"), output = dir.File("pack-output.txt");
        test::WriteFile(archive, "old archive");
        ASSERT_TRUE(fault.apply(disk)) << fault.reason;
        // big.bin is the size of the whole disk, so on every fault the pack has to fail.
        std::string pack = tool + " pack " + archive + " " + dir.File("big.bin") + " 2>&1; echo $?";
        // The pack runs in a child that drops the permission override when the fault needs it. If
        // the child cannot drop it, the test is skipped.
        int status = test::RunInChild([&] { test::WriteFile(output, test::RunCommand(pack)); },
                                      {.withoutPermissionOverride = fault.withoutPermissionOverride});
        if (status == test::kChildLimitsRefused) GTEST_SKIP() << "the child cannot drop root's permission override";
        EXPECT_EQ(test::ReadFile(output), "shoebox: Cannot save " + archive + ": " + fault.reason + "\n1");
        EXPECT_EQ(test::ReadFile(archive), "old archive");
        EXPECT_EQ(test::Leftovers(dir.File("disk")), std::vector<std::string>());
    }
}

TEST_F(ShoeboxTest, ToolRefusesNamesTheRuntimeCannotTellApartAndFoldersAsFiles) {
    std::string tool = KESTREL_SHOEBOX_TOOL;
    fs::create_directory(dir.File("sub"));
    test::WriteFile(dir.File("one.txt"), "first");
    test::WriteFile(dir.File("sub/ONE.TXT"), "second");
    std::string archive = dir.File("refused.sbx");
    // Names that differ only in case, or a folder given as an input, make the pack exit with 1 and
    // create no archive.
    for (std::string second : {dir.File("sub/ONE.TXT"), dir.File("sub")}) {
        std::string status = test::RunCommand(tool + " pack " + archive + " " + dir.File("one.txt") +
                                              " " + second + " 2>/dev/null; echo $?");
        EXPECT_EQ(status, "1") << second;
        EXPECT_FALSE(fs::exists(archive)) << second;
    }
}
#endif

}  // namespace
}  // namespace kestrel
