// Child programs for the benchmarks that time whole processes: started with a pipe on their
// standard output, read line by line with a time limit, their CPU time read from their CPU
// clock (by thread from /proc), and stopped by their process id. Also the benchmarks' own
// clock and CPU time together.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline double MonotonicMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A moment on the clock and in this process's CPU time, in ms.
struct Cost {
    double wall = 0, cpu = 0;
    Cost operator-(const Cost& other) const { return {wall - other.wall, cpu - other.cpu}; }
};

inline Cost Now() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return {MonotonicMs(), used.tv_sec * 1e3 + used.tv_nsec / 1e6};
}

// User and system CPU time from a /proc stat file, in ms; 0 when it cannot be read.
inline double StatCpuMs(const std::string& path) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

class Child {
public:
    // Starts argv[0] with the given arguments; its standard error goes to /dev/null.
    explicit Child(const std::vector<std::string>& argv) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        outFd_ = out[0];
    }
    ~Child() {
        Stop();
        if (outFd_ >= 0) close(outFd_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The next line of standard output; empty when none came within the time limit.
    std::string ReadLine(double timeoutMs) {
        double end = MonotonicMs() + timeoutMs;
        for (;;) {
            size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            double left = end - MonotonicMs();
            if (left <= 0 || outFd_ < 0) return std::string();
            pollfd p{outFd_, POLLIN, 0};
            if (poll(&p, 1, int(left) + 1) <= 0) continue;
            char chunk[256];
            ssize_t got = read(outFd_, chunk, sizeof chunk);
            if (got <= 0) return std::string();
            buffer_.append(chunk, size_t(got));
        }
    }

    // User and system CPU time of the process (all its threads) so far, in ms: from the
    // process's CPU clock to the nanosecond where the system gives it, else from /proc in
    // clock ticks (10 ms).
    double CpuMs() const {
        clockid_t clock;
        timespec used{};
        if (clock_getcpuclockid(pid_, &clock) == 0 && clock_gettime(clock, &used) == 0)
            return used.tv_sec * 1000.0 + used.tv_nsec / 1e6;
        return StatCpuMs("/proc/" + std::to_string(pid_) + "/stat");
    }

    // The same for each thread name (threads of one name summed).
    std::map<std::string, double> ThreadCpuMs() const {
        std::map<std::string, double> byName;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            byName[name] += StatCpuMs((task.path() / "stat").string());
        }
        return byName;
    }

    // Waits for the end, or ends it after the time limit.
    void Stop(double graceMs = 0) {
        if (pid_ <= 0) return;
        double end = MonotonicMs() + graceMs;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (MonotonicMs() >= end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(2000);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    std::string buffer_;
};

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace bench
