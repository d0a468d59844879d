// Saves that meet real faults (a full disk, a read-only folder, the file size limit, a folder
// removed under the game, a disk that refuses the new blocks only when they are written back,
// a folder the game may not write, a disk that reports the loss only at close, a folder whose
// sync fails): the old file stays whole (after a rename whose folder sync fails, the new one
// stands), no temporary file is left, and the error log says which file was not saved and why.
// Each save runs in a child of its own, so that its failed table or line file is not written
// back again when the test program ends.
#include <optional>

#include "base/log.h"
#include "files_fixture.h"
#include "support/faults.h"
#include "support/fuse_disk.h"

namespace kestrel::test {
namespace {

constexpr size_t kTmpfsBytes = 256 * 1024;
constexpr size_t kImageBytes = 8 * 1024 * 1024;
constexpr size_t kImageTmpfsBytes = 16 * 1024 * 1024;  // room for the image's written blocks
constexpr size_t kFileLimit = 4096;     // the new content is larger, the old one smaller
constexpr int kLongLine = 1000;
constexpr int kLongLines = 20;
const std::string kOld = "[S]\r\nk=old\r\n";

std::string LongText() { return std::string(kLongLine, 'n'); }

// One kind of write-back, saving new content over `target`.
struct WriteBack {
    const char* name;
    void (*save)(const std::string& target, const std::string& bigSource);
};

void SaveTable(const std::string& target, const std::string&) {
    OpenIniFile(target.c_str());
    for (int i = 0; i < kLongLines; ++i) WriteIniValue("S", ("k" + std::to_string(i)).c_str(), LongText().c_str());
    SaveIniFile();
}

void SaveTableAtExit(const std::string& target, const std::string&) {
    OpenIniFile(target.c_str());
    for (int i = 0; i < kLongLines; ++i) WriteIniValue("S", ("k" + std::to_string(i)).c_str(), LongText().c_str());
    std::exit(0);
}

void SetLines(const std::string& target) {
    for (int i = 0; i < kLongLines; ++i) SetLine(target.c_str(), i, LongText().c_str());
}

void SaveLines(const std::string& target, const std::string& source) {
    SetLines(target);
    GetLineText(source.c_str(), 0);  // naming another file writes the changed one back
}

void SaveLinesAtExit(const std::string& target, const std::string&) {
    SetLines(target);
    std::exit(0);
}

void Copy(const std::string& target, const std::string& source) {
    CopyFileContents(source.c_str(), target.c_str());
}

const WriteBack kWriteBacks[] = {
    {"key/value save", SaveTable},
    {"key/value write-back at the end", SaveTableAtExit},
    {"line-record write-back", SaveLines},
    {"line-record write-back at the end", SaveLinesAtExit},
    {"CopyFileContents", Copy},
};

// Where the folder of the saved file lies, made anew for each case.
enum class Disk {
    kAny,          // the test's own folder
    kTmpfs,        // a small tmpfs
    kExt4OnTmpfs,  // an ext4 image whose file lies on a small tmpfs (the disk handed to apply)
    kFuse,         // an in-memory disk served by the test (applyToFuse)
};

// One real fault, put in place after the old file is written.
struct Fault {
    const char* name;
    const char* reason;
    Disk disk;
    bool removesFile;  // the old file goes with its folder
    bool (*apply)(SmallTmpfs* disk, const std::string& folder);
    ChildLimits limits;
    bool (*applyToFuse)(FuseDisk& disk) = nullptr;
    bool keepsNewFile = false;  // the new file is in place, yet the save could not be made safe
};

const Fault kFaults[] = {
    {"FullDisk", "No space left on device", Disk::kTmpfs, false,
     [](SmallTmpfs* disk, const std::string&) { return disk->Fill(); }, {}},
    {"ReadOnlyFolder", "Read-only file system", Disk::kTmpfs, false,
     [](SmallTmpfs* disk, const std::string&) { return disk->MakeReadOnly(); }, {}},
    {"FileSizeLimit", "File too large", Disk::kAny, false, [](SmallTmpfs*, const std::string&) { return true; },
     {kFileLimit}},
    {"FolderRemovedWhileTheGameRuns", "No such file or directory", Disk::kAny, true,
     [](SmallTmpfs*, const std::string& folder) { return std::filesystem::remove_all(folder) > 0; }, {}},
    // Every write() succeeds into the page cache; the full disk under the image shows at the sync.
    {"FullDiskFoundAtWriteBack", "No space left on device", Disk::kExt4OnTmpfs, false,
     [](SmallTmpfs* disk, const std::string&) { return disk->Fill(); }, {}},
    {"FolderTheGameMayNotWrite", "Permission denied", Disk::kTmpfs, false,
     [](SmallTmpfs* disk, const std::string&) { return disk->MakeUnwritable(); }, {.withoutPermissionOverride = true}},
    // Written and synced, then lost at close, as a network file system reports a full disk.
    {.name = "CloseReportsAFullDisk",
     .reason = "No space left on device",
     .disk = Disk::kFuse,
     .applyToFuse = [](FuseDisk& disk) { disk.FailCloseOfWrittenFiles(ENOSPC); return true; }},
    // The rename has happened, so the new file stays; only its lasting is not sure.
    {.name = "FolderSyncFails",
     .reason = "Input/output error",
     .disk = Disk::kFuse,
     .applyToFuse = [](FuseDisk& disk) { disk.FailFolderSync(EIO); return true; },
     .keepsNewFile = true},
};

class SaveFaultsTest : public FilesTest, public ::testing::WithParamInterface<Fault> {
protected:
    TempTmpdir logFolder;  // the error log, on a disk of its own
    std::string source;    // a large file for the copy

    void SetUp() override {
        FilesTest::SetUp();
        source = Path("source.bin");
        WriteFile(source, std::string(kLongLine * kLongLines, 's'));
    }

    // What the write-back leaves on a disk without faults.
    std::string SavedWithoutFault(const WriteBack& w) {
        std::string target = Path("healthy.txt");
        WriteFile(target, kOld);
        EXPECT_EQ(RunInChild([&] {
                      InsideTest() = false;
                      w.save(target, source);
                  }),
                  0);
        std::string saved = ReadFile(target);
        std::filesystem::remove(target);
        return saved;
    }
};

TEST_P(SaveFaultsTest, EveryWriteBackLosesNothingAndSaysWhy) {
    const Fault& fault = GetParam();
    for (const WriteBack& w : kWriteBacks) {
        SCOPED_TRACE(w.name);
        std::string folder = Path("game"), target = folder + "/saved.txt";
        std::filesystem::create_directory(folder);
        std::optional<SmallTmpfs> disk;
        std::optional<Ext4Image> image;
        std::optional<FuseDisk> fuse;
        if (fault.disk == Disk::kFuse) fuse.emplace(folder);
        if (fuse && !fuse->Mounted()) GTEST_SKIP() << fuse->Failure();
        if (fault.disk == Disk::kTmpfs) disk.emplace(folder, kTmpfsBytes);
        if (fault.disk == Disk::kExt4OnTmpfs) disk.emplace(Path("backing"), kImageTmpfsBytes);
        if (disk && !disk->Mounted()) GTEST_SKIP() << disk->Failure();
        if (fault.disk == Disk::kExt4OnTmpfs) {
            image.emplace(Path("backing/ext4.img"), kImageBytes, folder);
            if (!image->Mounted()) GTEST_SKIP() << image->Failure();
        }
        WriteFile(target, kOld);
        if (image) ASSERT_TRUE(image->Sync());
        std::string expected = fault.removesFile ? "" : fault.keepsNewFile ? SavedWithoutFault(w) : kOld;
        if (fault.keepsNewFile) ASSERT_NE(expected, kOld);
        ASSERT_TRUE(fuse ? fault.applyToFuse(*fuse) : fault.apply(disk ? &*disk : nullptr, folder));
        ClearErrorLog();
        int status = RunInChild(
            [&] {
                InsideTest() = false;
                w.save(target, source);
            },
            fault.limits);
        if (status == kChildLimitsRefused) GTEST_SKIP() << "the child cannot drop root's permission override";
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ReadFile(target), expected);
        EXPECT_EQ(Leftovers(folder), std::vector<std::string>());
        EXPECT_EQ(CountIn(ErrorLogPath(), "Cannot save " + target + ": " + fault.reason + "\r\n"), 1)
            << ReadFile(ErrorLogPath());
        fuse.reset();
        image.reset();
        disk.reset();
        std::filesystem::remove_all(folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFaultsTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

using ChannelFaultsTest = FilesTest;

// A channel writes in place: a write that fails ends the program with error 3 as before, and
// now the log also says which file and why; a file that cannot be made answers 0 and says so.
TEST_F(ChannelFaultsTest, AFailedWriteOrOpenSaysWhy) {
    TempTmpdir logFolder;
    SmallTmpfs disk(Path("disk"), kTmpfsBytes);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
    std::string target = Path("disk/channel.bin");
    ASSERT_TRUE(disk.Fill());
    ClearErrorLog();
    EXPECT_EQ(RunInChild([&] {
                  InsideTest() = false;
                  if (OpenFile(0, target.c_str(), 0) != 1) std::_Exit(10);
                  WriteText(0, LongText().c_str());
              }),
              kErrorFileAccess);
    EXPECT_EQ(CountIn(ErrorLogPath(), "Cannot save " + target + ": No space left on device\r\n"), 1)
        << ReadFile(ErrorLogPath());

    ASSERT_TRUE(disk.MakeReadOnly());
    ClearErrorLog();
    EXPECT_EQ(RunInChild([&] {
                  InsideTest() = false;
                  if (OpenFile(1, Path("disk/new.bin").c_str(), 0) != 0) std::_Exit(10);
              }),
              0);
    EXPECT_EQ(CountIn(ErrorLogPath(), "Cannot save " + Path("disk/new.bin") + ": Read-only file system\r\n"), 1)
        << ReadFile(ErrorLogPath());
}

// Every write succeeds, yet the data is lost when the channel closes: logged, and the program
// goes on as before.
TEST_F(ChannelFaultsTest, AFailedCloseSaysWhy) {
    TempTmpdir logFolder;
    FuseDisk disk(Path("disk"));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Failure();
    std::string target = Path("disk/channel.bin");
    disk.FailCloseOfWrittenFiles(ENOSPC);
    ClearErrorLog();
    EXPECT_EQ(RunInChild([&] {
                  InsideTest() = false;
                  if (OpenFile(0, target.c_str(), 0) != 1) std::_Exit(10);
                  WriteText(0, LongText().c_str());
                  CloseFile(0);
              }),
              0);
    EXPECT_EQ(CountIn(ErrorLogPath(), "Cannot save " + target + ": No space left on device\r\n"), 1)
        << ReadFile(ErrorLogPath());
}

}  // namespace
}  // namespace kestrel::test
