/*
 * Helpers the tests share for temporary folders, files, waiting and child processes. TempDir makes
 * a unique folder under TMPDIR or /tmp and removes it with its contents; TempTmpdir also points
 * TMPDIR at it and restores the earlier state afterwards. ChildProcess spawns a program with its
 * stdout and stderr sent to one file, merging given variables over the current environment, and
 * polls for its exit or for text in that file. RunCommand, HaveDisplay and FindWindow ask the
 * shell and X11 tools about the display and a process's windows.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kestrel::test {

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the six X with a unique suffix.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrel-test-XXXXXX";
    // mkdtemp writes into its argument, so it needs a writable NUL-ended copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // On failure path_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// Remembers whether TMPDIR existed, not only its value, so the destructor can unset it rather than
// set it empty.
TempTmpdir::TempTmpdir() {
    const char* old = getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("TMPDIR", path().c_str(), 1);
}

TempTmpdir::~TempTmpdir() {
    if (hadOld_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
}

// A missing file gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void SleepSeconds(double seconds) {
    // Splits seconds into whole and fractional parts: 0.02 gives 0 s and 20000000 ns.
    timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    // A signal cuts the sleep short, since the remainder is not retried.
    nanosleep(&t, nullptr);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& outputFile)
    : outputFile_(outputFile) {
    // The given variables replace those of the same name in our own environment.
    std::vector<std::string> envStrings = env;
    // Compares a name together with its '=', so FOO=1 replaces FOO but not FOOBAR.
    auto overridden = [&env](const char* entry) {
        for (const std::string& extra : env) {
            size_t eq = extra.find('=');
            if (std::strncmp(entry, extra.c_str(), eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) envStrings.push_back(*e);
    std::vector<char*> args, envs;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envStrings) envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The output file becomes fd 1 and fd 2 is duplicated from it, so both streams land in one
    // file.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

// Reaps after the kill so no zombie is left.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && Running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

// Remembers the exit once reaped, since waitpid cannot report the same child twice; status_ then
// holds its wait status.
bool ChildProcess::Running() {
    if (pid_ <= 0 || exited_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return !exited_;
}

// Polls every 20 ms; -1 means still running at the timeout, -2 that it did not exit normally.
int ChildProcess::WaitExit(double timeoutSeconds) {
    for (double waited = 0; waited < timeoutSeconds; waited += 0.02) {
        if (!Running()) break;
        SleepSeconds(0.02);
    }
    if (!exited_) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
}

std::string ChildProcess::Output() const { return ReadFile(outputFile_); }

// Rereads the whole file every 50 ms and checks once more after the timeout.
bool ChildProcess::WaitForOutput(const std::string& text, double timeoutSeconds) {
    for (double waited = 0; waited < timeoutSeconds; waited += 0.05) {
        if (Output().find(text) != std::string::npos) return true;
        SleepSeconds(0.05);
    }
    return Output().find(text) != std::string::npos;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Asked once per program, a few times over, so that a busy X server answering late cannot make
// one test see a display and the next one none.
bool HaveDisplay() {
    static const bool have = [] {
        const char* display = getenv("DISPLAY");
        if (!display || !*display) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (RunCommand("xdpyinfo >/dev/null 2>&1 && echo yes") == "yes") return true;
            SleepSeconds(0.5);
        }
        return false;
    }();
    return have;
}

// Polls every 100 ms and returns the first window id xdotool prints for the pid, or an empty
// string at the timeout.
std::string FindWindow(int pid, double timeoutSeconds) {
    for (double waited = 0; waited < timeoutSeconds; waited += 0.1) {
        std::string id = RunCommand("xdotool search --all --pid " + std::to_string(pid) +
                                    " 2>/dev/null | head -n 1");
        if (!id.empty()) return id;
        SleepSeconds(0.1);
    }
    return std::string();
}

}  // namespace kestrel::test
