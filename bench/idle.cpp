// Idle: the CPU time of velmora itself (frame reuse on) showing its clock at 60 frames a second,
// against a minimal game on the runtime whose loop is only ClearScreen and PresentFrame, each
// with the input focus, for 10 s in all, in two interleaved rounds of 5 s so that load from
// elsewhere on the machine falls on both alike. velmora is measured once its start-up
// animations are over. CPU time is that of the whole process (every thread), from its CPU
// clock, and is printed by thread too (from /proc).
// Last line `idle: cpu velmora/clear-loop = R`. Run it under a display (xvfb-run -a).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

constexpr int kRounds = 2;
constexpr double kRoundMs = 5000;
constexpr double kVelmoraSettleMs = 8000;  // hands spun in, cells faded in
constexpr double kLoopSettleMs = 1000;
constexpr double kStartTimeoutMs = 20000;

struct Program {
    const char* name;
    std::vector<std::string> argv;
    double settleMs;
    double cpuMs = 0;
    double wallMs = 0;
    std::map<std::string, double> threadCpuMs;
};

void SleepMs(double ms) { usleep(useconds_t(ms * 1000)); }

// One round: start, wait for the start-up to finish, give the window the focus, let it settle,
// then measure.
bool MeasureRound(Program& p) {
    bench::Child child(p.argv);
    if (!child.Started()) return false;
    for (std::string line = child.ReadLine(kStartTimeoutMs); line != "Init OK"; line = child.ReadLine(kStartTimeoutMs))
        if (line.empty()) return false;
    std::string focus = "xdotool windowfocus --sync \"$(xdotool search --sync --pid " +
                        std::to_string(child.Pid()) + " | head -n 1)\" >/dev/null 2>&1";
    if (std::system(focus.c_str()) != 0) return false;
    SleepMs(p.settleMs);
    double cpu0 = child.CpuMs(), wall0 = bench::MonotonicMs();
    std::map<std::string, double> threads0 = child.ThreadCpuMs();
    SleepMs(kRoundMs);
    p.cpuMs += child.CpuMs() - cpu0;
    p.wallMs += bench::MonotonicMs() - wall0;
    for (const auto& [name, ms] : child.ThreadCpuMs()) p.threadCpuMs[name] += ms - threads0[name];
    return true;
}

}  // namespace

int main() {
#ifndef VELMORA_PROGRAM
    std::fprintf(stderr, "idle: built without velmora\n");
    return 1;
#else
    namespace fs = std::filesystem;
    // The programs' error logs go to a folder of their own.
    fs::path logs = fs::temp_directory_path() / ("kestrel_idle_bench_" + std::to_string(getpid()));
    fs::create_directories(logs);
    setenv("TMPDIR", logs.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Program programs[] = {{"velmora", {VELMORA_PROGRAM}, kVelmoraSettleMs},
                          {"clear-loop", {MINIMAL_GAME, "clear-loop"}, kLoopSettleMs}};
    for (int round = 0; round < kRounds; ++round)
        for (Program& p : programs)
            if (!MeasureRound(p)) {
                std::fprintf(stderr, "idle: %s did not start (run under xvfb-run -a)\n", p.name);
                fs::remove_all(logs);
                return 1;
            }
    fs::remove_all(logs);
    for (const Program& p : programs) {
        std::printf("%-10s cpu %.0f ms in %.1f s: %.1f %% of a core; by thread:", p.name, p.cpuMs, p.wallMs / 1000,
                    100 * p.cpuMs / p.wallMs);
        for (const auto& [name, ms] : p.threadCpuMs)
            if (ms > 0) std::printf(" %s %.0f ms", name.c_str(), ms);
        std::printf("\n");
    }
    std::printf("idle: cpu velmora/clear-loop = %.2f\n",
                (programs[0].cpuMs / programs[0].wallMs) / (programs[1].cpuMs / programs[1].wallMs));
    return 0;
#endif
}
