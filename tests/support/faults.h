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
};
extern const TmpfsFault kFullOrReadOnly[2];  // filled up; remounted read-only

// What a failed save may leave in a folder: names holding ".tmp-" or ending in ".part".
std::vector<std::string> Leftovers(const std::string& folder);

// How often the text occurs in the file (0 when the file is missing).
int CountIn(const std::string& path, const std::string& text);

// Limits of a child made by RunInChild; 0 leaves a limit alone.
struct ChildLimits {
    size_t fileBytes = 0;  // RLIMIT_FSIZE, SIGXFSZ ignored: a write past it fails with EFBIG
};

// Sets RLIMIT_AS to the address space the process has now plus extraBytes (for a child).
bool LimitAddressSpace(size_t extraBytes);

// True in builds whose sanitizer reserves more address space than any such limit allows.
bool SanitizerReservesAddressSpace();

// Runs body in a forked child that then leaves by _exit(0) (body may end the process its own
// way); answers the exit status, or 128 + the signal that ended it.
int RunInChild(const std::function<void()>& body, ChildLimits limits = {});

}  // namespace kestrel::test
