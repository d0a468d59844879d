// Real write faults for the fault tests: a small tmpfs the test mounts itself (then fills, or
// makes read-only), and a child process under a resource limit. The tests run as root; where
// the system refuses the mount, the helper says why so that the test can skip.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kestrel::test {

class SmallTmpfs {
public:
    SmallTmpfs(const std::string& mountPoint, size_t bytes);  // makes the folder and mounts
    ~SmallTmpfs();                                  // unmounts, lazily when still busy
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Failure() const { return failure_; }  // why it is not mounted
    bool Fill();                                    // a filler file takes every free byte
    bool MakeReadOnly();                            // remounted read-only
    // Read-only but for one file in it (made empty when missing), which stays writable: the
    // runtime's temporary folder, unwritable, with its error log still open to appends.
    bool MakeReadOnlyExcept(const std::string& name);
    // Its folder mode 0555: refuses new files only to a process without the permission
    // override (see WithoutPermissionOverride); files already in it stay writable.
    bool MakeUnwritable();

private:
    std::string path_;
    bool mounted_ = false;
    std::string writableFile_;  // bound onto itself, so it keeps a writable mount of its own
    std::string failure_;
};

// An ext4 file system in an image file, on a loop device, mounted by the test. Its image lies
// on a SmallTmpfs: filled once the old files are synced to the image, it refuses the blocks of
// new files only when they are written back, so write() succeeds and the sync reports the full
// disk. Journal commits wait ten minutes, so the file system never turns read-only meanwhile.
class Ext4Image {
public:
    Ext4Image(const std::string& image, size_t bytes, const std::string& mountPoint);
    ~Ext4Image();                                   // unmounts and detaches the loop device
    Ext4Image(const Ext4Image&) = delete;
    Ext4Image& operator=(const Ext4Image&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Failure() const { return failure_; }  // why it is not mounted
    bool Sync();                                    // everything written so far is on the image

private:
    std::string mountPoint_;
    std::string device_;   // /dev/loopN
    bool mounted_ = false;
    std::string failure_;
};

// The faults a mounted tmpfs can be given, each with the system's words for it.
struct TmpfsFault {
    const char* reason;                  // "No space left on device"
    bool (*apply)(SmallTmpfs& disk);     // false when it could not be put in place
    bool withoutPermissionOverride;      // shows only to a writer without the override
};
extern const TmpfsFault kTmpfsFaults[3];  // filled up; remounted read-only; mode 0555

// Lowers, for the calling thread, the capabilities by which root reads, writes and changes
// files whatever their mode says (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER); raised
// again when destroyed. The uid stays 0, so whatever the test made stays the owner's to write
// (the error log too) and only a mode without the owner's write bit refuses, with EACCES.
// Programs started meanwhile get the capabilities back: see ChildLimits for those.
class WithoutPermissionOverride {
public:
    explicit WithoutPermissionOverride(bool lower = true);  // false: changes nothing
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

    const std::string& Failure() const { return failure_; }  // why they could not be lowered

private:
    bool lowered_ = false;
    unsigned effective_ = 0;  // the first word of the effective set before
    std::string failure_;
};

// What a failed save may leave in a folder: names holding ".tmp-" or ending in ".part".
std::vector<std::string> Leftovers(const std::string& folder);

// How often the text occurs in the file (0 when the file is missing).
int CountIn(const std::string& path, const std::string& text);

// Limits of a child made by RunInChild; 0 leaves a limit alone.
struct ChildLimits {
    size_t fileBytes = 0;  // RLIMIT_FSIZE, SIGXFSZ ignored: a write past it fails with EFBIG
    // The capabilities of WithoutPermissionOverride dropped for good, also from the bounding
    // set, so that programs the child starts as root do not get them back.
    bool withoutPermissionOverride = false;
};

// The exit status of a child that could not drop the permission override (the test skips).
constexpr int kChildLimitsRefused = 125;

// Sets RLIMIT_AS to the address space the process has now plus extraBytes (for a child). The
// heap's free blocks are taken first (never given back) and the heap then grows only by what
// is asked of it, so that the allocations made under the limit, not the heap's history,
// decide which one fails.
bool LimitAddressSpace(size_t extraBytes);

// True in builds whose sanitizer reserves more address space than any such limit allows.
bool SanitizerReservesAddressSpace();

// Runs body in a forked child that then leaves by _exit(0) (body may end the process its own
// way); answers the exit status, or 128 + the signal that ended it (or kChildLimitsRefused).
int RunInChild(const std::function<void()>& body, ChildLimits limits = {});

}  // namespace kestrel::test
