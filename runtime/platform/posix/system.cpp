// Folders, the program's path, locked appends, debugger detection and child processes on POSIX.
#include "platform/system.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

namespace kestrel::platform {

std::string TempDirectory() {
    const char* dir = getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

std::string ExecutablePath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    path[n] = '\0';
    return path;
}

std::string CurrentDirectory() {
    char path[4096];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

bool SetCurrentDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::string LastSystemError() { return std::strerror(errno); }

bool AppendExclusive(const std::string& path, const char* data, size_t size) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0;
    while (ok && size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) ok = false;
        else {
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

bool DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return false;
}

std::string EnvironmentValue(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

bool StartProcess(const char* commandLine) {
    if (!commandLine || !*commandLine) return false;
    const char* argv[] = {"/bin/sh", "-c", commandLine, nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0;
}

// The software OpenGL driver allocates and frees large blocks with every change of drawing
// state; handing that memory back to the system each time and taking it again costs a page
// fault for every 4 KiB, several times the drawing itself. Freed memory up to these sizes is
// kept for the next allocation instead.
void KeepFreedMemoryForReuse() {
    constexpr int kKeptAtTheTopOfTheHeap = 64 << 20;
    constexpr int kLargestBlockFromTheHeap = 32 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptAtTheTopOfTheHeap);
    mallopt(M_MMAP_THRESHOLD, kLargestBlockFromTheHeap);
}

// Whole free pages anywhere in the heaps, not only at their tops.
void GiveBackFreedMemory() { malloc_trim(0); }

}  // namespace kestrel::platform
