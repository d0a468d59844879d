// The crash tests' writer: a child that saves files in a loop, started in a process group of
// its own (so that a shell loop and the program it runs die together) and killed with SIGKILL
// at a random moment once it has said "ready". KESTREL_CRASH_RUNS sets how many kills a test makes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrel::test {

// The number of kills a crash test makes: KESTREL_CRASH_RUNS when set, else its default.
inline int CrashRuns(int defaultRuns) {
    const char* value = std::getenv("KESTREL_CRASH_RUNS");
    int runs = value ? std::atoi(value) : 0;
    return runs > 0 ? runs : defaultRuns;
}

class KilledWriter {
public:
    explicit KilledWriter(const std::vector<std::string>& argv) {
        // Orphans of the group come to us, so that a kill can wait until every one is gone.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        readEnd_ = ends[0];
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t pid = -1;
        if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) == 0) pid_ = pid;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
    }
    ~KilledWriter() {
        Kill();
        if (readEnd_ >= 0) close(readEnd_);
    }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    // True once the child has written "ready"; false when it ended or the time ran out first.
    bool WaitReady(double timeoutSeconds) {
        using Clock = std::chrono::steady_clock;
        auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (output_.find("ready") == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (pid_ < 0 || left.count() <= 0) return false;
            pollfd wait{readEnd_, POLLIN, 0};
            if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
            char block[512];
            ssize_t n = read(readEnd_, block, sizeof block);
            if (n <= 0) return false;
            output_.append(block, static_cast<size_t>(n));
        }
        return true;
    }

    // Waits, then kills the whole group; false when the child had already ended by itself.
    bool KillAfter(std::chrono::microseconds delay) {
        std::this_thread::sleep_for(delay);
        int status = 0;
        bool running = pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
        Kill();
        return running;
    }

    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int readEnd_ = -1;
    std::string output_;

    void Kill() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGKILL);
        int status = 0;
        while (waitpid(-pid_, &status, 0) > 0 || errno == EINTR) {
        }
        pid_ = -1;
    }
};

// Removes the temporary files killed writers left beside their targets; answers how many.
inline int RemoveTemporaries(const std::string& folder) {
    int removed = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            removed += std::filesystem::remove(entry.path(), ignored);
    return removed;
}

}  // namespace kestrel::test
