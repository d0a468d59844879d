// Monotonic clock, sleeping and CPU time on POSIX.
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace kestrel::platform {

namespace {

double ToMs(const timespec& t) { return t.tv_sec * 1000.0 + t.tv_nsec / 1e6; }

}  // namespace

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ToMs(now);
}

void SleepFor(double ms) {
    if (!(ms > 0)) return;
    if (ms > 1e9) ms = 1e9;
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(ms / 1000.0);
    wait.tv_nsec = static_cast<long>((ms - wait.tv_sec * 1000.0) * 1e6);
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

double ProcessCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return ToMs(used);
}

}  // namespace kestrel::platform
