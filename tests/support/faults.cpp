/*
 * Puts real write faults in place for the fault tests. SmallTmpfs mounts a size-limited tmpfs and
 * can fill it, remount it read-only (whole or but for one bind-mounted file) or chmod its folder.
 * Ext4Image builds an ext4 file system in an image file through mkfs.ext4 and losetup, then mounts
 * it. WithoutPermissionOverride lowers root's file permission capabilities for the thread, while
 * RunInChild forks a child under file-size limits or with those capabilities dropped for good;
 * LimitAddressSpace caps the address space after draining the heap. Constructors record a failure_
 * string instead of throwing, and destructors undo what was set up.
 */
#include "support/faults.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/process.h"

namespace kestrel::test {

namespace {
// Fill writes in blocks of this size before halving.
constexpr size_t kFillBlock = 4096;
constexpr mode_t kUnwritableFolder = 0555;
constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// The calling thread's capability sets (libcap is not there: the raw system calls). All of
// kOverrides lie in the first word of each set.
struct Capabilities {
    // Version 3 with pid 0 names the calling thread; each set spans _LINUX_CAPABILITY_U32S_3
    // 32-bit words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct words[_LINUX_CAPABILITY_U32S_3] = {};

    bool Read() { return syscall(SYS_capget, &header, words) == 0; }
    bool Write() { return syscall(SYS_capset, &header, words) == 0; }
};

// CAP_TO_MASK gives each capability's bit within its word, which is enough because all three lie
// in word 0.
unsigned OverrideMask() {
    unsigned mask = 0;
    for (int cap : kOverrides) mask |= CAP_TO_MASK(cap);
    return mask;
}

// For good: from the bounding and inheritable sets too, which is what a program started by
// root gets its capabilities from.
bool DropOverridesForGood() {
    // Dropping from the bounding set first keeps a later exec from regaining them; then the
    // effective, permitted and inheritable sets are cleared.
    for (int cap : kOverrides)
        if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    Capabilities caps;
    if (!caps.Read()) return false;
    caps.words[0].effective &= ~OverrideMask();
    caps.words[0].permitted &= ~OverrideMask();
    caps.words[0].inheritable &= ~OverrideMask();
    return caps.Write();
}
}  // namespace

// Errors of create_directories are ignored, because a folder that is missing makes the mount fail
// and that failure is recorded.
SmallTmpfs::SmallTmpfs(const std::string& mountPoint, size_t bytes) : path_(mountPoint) {
    std::error_code ignored;
    std::filesystem::create_directories(path_, ignored);
    std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        mounted_ = true;
    else
        failure_ = std::string("cannot mount a tmpfs on ") + path_ + ": " + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
    // The bind mount sits on top of the tmpfs and would keep it busy, so it goes first. A busy
    // tmpfs is then detached lazily.
    if (!writableFile_.empty()) umount2(writableFile_.c_str(), MNT_DETACH);
    if (mounted_ && umount(path_.c_str()) != 0) umount2(path_.c_str(), MNT_DETACH);
}

bool SmallTmpfs::Fill() {
    // Writes zeros until a write fails for a reason other than EINTR. It then halves the chunk
    // (4096, 2048, … 1), so that the last part of a page is also taken, and stops when even 1 byte
    // fails. Only an ENOSPC from that last write counts as full.
    int fd = open((path_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char zeros[kFillBlock] = {};
    size_t chunk = sizeof zeros;
    for (;;) {
        ssize_t n = write(fd, zeros, chunk);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (chunk == 1) break;
        chunk /= 2;  // the last bytes of the last page
    }
    // Read before close, which may change errno.
    bool full = errno == ENOSPC;
    close(fd);
    return full;
}

bool SmallTmpfs::MakeReadOnly() {
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
}

bool SmallTmpfs::MakeReadOnlyExcept(const std::string& name) {
    std::string file = path_ + "/" + name;
    // Creates the file when it is missing, since a bind mount needs an existing target.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    close(fd);
    if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    // Recorded before the remount, so the destructor unmounts the bind even when the remount
    // fails.
    writableFile_ = file;
    // MS_BIND makes the read-only flag the folder's mount's own, not the file system's.
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
}

// Root's CAP_DAC_OVERRIDE ignores the mode, so this refuses writes only once
// WithoutPermissionOverride is in place.
bool SmallTmpfs::MakeUnwritable() { return chmod(path_.c_str(), kUnwritableFolder) == 0; }

Ext4Image::Ext4Image(const std::string& image, size_t bytes, const std::string& mountPoint)
    : mountPoint_(mountPoint) {
    std::error_code ignored;
    std::filesystem::create_directories(mountPoint_, ignored);
    WriteFile(image, "");
    // Truncating the empty file to the full size makes a sparse image of that length.
    if (truncate(image.c_str(), off_t(bytes)) != 0) {
        failure_ = "cannot make the image " + image + ": " + std::strerror(errno);
        return;
    }
    // Inode tables and journal written now, not lazily later by the kernel onto a full disk.
    std::string made = RunCommand("mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 '" + image +
                                  "' >/dev/null 2>&1 && echo made");
    if (made.find("made") == std::string::npos) {
        failure_ = "mkfs.ext4 cannot make a file system in " + image;
        return;
    }
    // losetup --show prints the device name; the trailing newline is stripped below.
    device_ = RunCommand("losetup --find --show '" + image + "' 2>/dev/null");
    while (!device_.empty() && (device_.back() == '\n' || device_.back() == ' ')) device_.pop_back();
    if (device_.empty()) {
        failure_ = "no loop device for " + image;
        return;
    }
    // commit=600 makes the journal commit every 600 seconds.
    if (mount(device_.c_str(), mountPoint_.c_str(), "ext4", MS_NOSUID | MS_NODEV, "commit=600") == 0)
        mounted_ = true;
    else
        failure_ = "cannot mount " + device_ + " on " + mountPoint_ + ": " + std::strerror(errno);
}

Ext4Image::~Ext4Image() {
    if (mounted_ && umount(mountPoint_.c_str()) != 0) umount2(mountPoint_.c_str(), MNT_DETACH);
    // A device still in use is detached by the kernel once its last user lets go.
    if (!device_.empty()) RunCommand("losetup -d " + device_ + " 2>/dev/null");
}

bool Ext4Image::Sync() {
    int fd = open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // syncfs flushes the whole file system behind the folder, so write-back errors such as ENOSPC
    // show up here.
    bool synced = syncfs(fd) == 0;
    close(fd);
    return synced;
}

// Only the mode-0555 fault needs a writer without the permission override; root bypasses mode bits
// otherwise.
const TmpfsFault kTmpfsFaults[3] = {
    {"No space left on device", [](SmallTmpfs& disk) { return disk.Fill(); }, false},
    {"Read-only file system", [](SmallTmpfs& disk) { return disk.MakeReadOnly(); }, false},
    {"Permission denied", [](SmallTmpfs& disk) { return disk.MakeUnwritable(); }, true},
};

WithoutPermissionOverride::WithoutPermissionOverride(bool lower) {
    if (!lower) return;
    Capabilities caps;
    if (!caps.Read()) {
        failure_ = std::string("cannot read the capabilities: ") + std::strerror(errno);
        return;
    }
    effective_ = caps.words[0].effective;
    // Only the effective set is lowered; the permitted set keeps the bits so that the destructor
    // can raise them again.
    caps.words[0].effective &= ~OverrideMask();
    if (!caps.Write()) {
        failure_ = std::string("cannot lower the permission override: ") + std::strerror(errno);
        return;
    }
    lowered_ = true;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
    Capabilities caps;
    // Restores the saved first word only when the constructor lowered it.
    if (!lowered_ || !caps.Read()) return;
    caps.words[0].effective = effective_;
    caps.Write();
}

std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    // An unreadable folder leaves the list empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        std::string name = entry.path().filename().string();
        bool part = name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0;
        if (part || name.find(".tmp-") != std::string::npos) found.push_back(name);
    }
    return found;
}

int CountIn(const std::string& path, const std::string& text) {
    std::string content = ReadFile(path);
    int count = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aa" in "aaa"
    // gives 2.
    for (size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
        ++count;
    return count;
}

namespace {

// Read without allocating: it is also asked once the heap has nothing left to give.
size_t AddressSpaceBytes() {
    // The buffer is zeroed and read to at most size - 1 bytes, so strstr always meets a
    // terminating NUL. VmSize is given in kB, hence the * 1024; 0 means it could not be read.
    char status[8192] = {};
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = read(fd, status, sizeof status - 1);
    close(fd);
    const char* at = n > 0 ? std::strstr(status, "VmSize:") : nullptr;
    return at ? std::strtoull(at + 7, nullptr, 10) * 1024 : 0;
}

// With no address space to spare, every free block the heap holds is taken, and kept: a heap
// that earlier work left with large free blocks would otherwise serve what the limit is for.
bool TakeTheHeapsFreeBlocks() {
    // The soft limit is the current size, so every request for new address space fails, while the
    // hard limit stays infinite so that it can be set again afterwards.
    rlimit none{AddressSpaceBytes(), RLIM_INFINITY};
    if (none.rlim_cur == 0 || setrlimit(RLIMIT_AS, &none) != 0) return false;
    static void* volatile taken;  // the compiler may not drop an allocation kept here
    // Takes blocks of each size from 1 GiB down to 16 bytes, halving, until malloc returns null.
    // No block is ever freed: taken keeps only the last pointer, and the others are simply never
    // released.
    for (size_t bytes = size_t(1) << 30; bytes >= 16; bytes /= 2)
        for (void* block = std::malloc(bytes); block; block = std::malloc(bytes)) taken = block;
    return true;
}

}  // namespace

bool LimitAddressSpace(size_t extraBytes) {
    // With no top padding, the heap grows by just what each request needs.
    mallopt(M_TOP_PAD, 0);
    if (!TakeTheHeapsFreeBlocks()) return false;
    size_t now = AddressSpaceBytes();
    // Sets the soft and hard limits to the same value.
    rlimit limit{now + extraBytes, now + extraBytes};
    // A zero size means VmSize could not be read.
    return now != 0 && setrlimit(RLIMIT_AS, &limit) == 0;
}

bool SanitizerReservesAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
    return false;
}

int RunInChild(const std::function<void()>& body, ChildLimits limits) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (limits.fileBytes) {
            // SIGXFSZ is ignored so that a write past the limit fails with EFBIG instead of
            // killing the child.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{limits.fileBytes, limits.fileBytes};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.withoutPermissionOverride && !DropOverridesForGood()) _exit(kChildLimitsRefused);
        body();
        // _exit leaves without running the exit handlers and static destructors the child copied
        // from the parent.
        _exit(0);
    }
    int status = 0;
    // Waits again when a signal interrupts it; other errors answer -1, as a failed fork does.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child ended by signal 9 answers 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kestrel::test
