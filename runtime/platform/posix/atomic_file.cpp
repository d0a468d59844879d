// Atomic file replacement on POSIX: mkstemp beside the target, fsync, rename, fsync the folder.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kestrel::platform {

namespace {

// A symbolic link is replaced through its target, so the link itself survives.
std::string FollowLink(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : path;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The new file gets the old file's permissions, or the usual ones for a new file.
void TakePermissions(int handle, const std::string& path) {
    struct stat info;
    mode_t mode;
    if (stat(path.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(handle, mode);
}

// A folder that cannot be opened for reading is not synced (the rename stands); a folder
// whose file system cannot sync folders (EINVAL) has nothing to flush.
bool SyncFolder(const std::string& path) {
    int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return true;
    bool ok = fsync(folder) == 0 || errno == EINVAL;
    int saved = errno;
    close(folder);
    errno = saved;
    return ok;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Fail() {
    failure = std::strerror(errno);
    failed = true;
    return false;
}

bool AtomicFileWriter::Begin(const std::string& path) {
    Discard();
    failure.clear();
    if (path.empty() || path.back() == '/') {
        errno = path.empty() ? ENOENT : EISDIR;
        return Fail();
    }
    target = FollowLink(path);
    std::string pattern = target + ".tmp-XXXXXX";
    handle = mkostemp(&pattern[0], O_CLOEXEC);
    if (handle < 0 && errno == ENAMETOOLONG) {
        pattern = FolderOf(target) + "/.tmp-XXXXXX";
        handle = mkostemp(&pattern[0], O_CLOEXEC);
    }
    if (handle < 0) return Fail();
    temporary = pattern;
    failed = false;
    TakePermissions(handle, target);
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (handle < 0 || failed) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(handle, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;  // a regular file takes no bytes only when there is no room
        if (n <= 0) return Fail();
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::Commit() {
    if (handle < 0) {
        if (failure.empty()) failure = std::strerror(EBADF);
        return false;
    }
    bool ok = !failed;
    if (ok && fsync(handle) != 0) ok = Fail();
    // Some file systems report a full disk only when the file is closed.
    if (close(handle) != 0 && ok) ok = Fail();
    handle = -1;
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) ok = Fail();
    if (!ok) {
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    temporary.clear();
    return SyncFolder(target) || Fail();
}

void AtomicFileWriter::Discard() {
    if (handle >= 0) close(handle);
    handle = -1;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}

bool ReplaceFileContents(const std::string& path, const void* data, size_t size, std::string& failure) {
    AtomicFileWriter writer;
    bool ok = writer.Begin(path) && writer.Write(data, size) && writer.Commit();
    failure = writer.Failure();
    return ok;
}

bool ReplaceFileContents(const std::string& path, const void* data, size_t size) {
    std::string ignored;
    return ReplaceFileContents(path, data, size, ignored);
}

}  // namespace kestrel::platform
