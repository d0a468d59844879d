// Monotonic clock, sleeping and CPU time on POSIX.
#include "platform/clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cmath>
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

// The kernel's default timer slack lets a sleep end up to 50 us late; frame pacing wants the
// wake-up when asked for.
void SleepUntil(double ms) {
    static const bool slackCut = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    (void)slackCut;
    double now = MonotonicMs();
    if (!(ms > now)) return;
    if (ms > now + 1e9) ms = now + 1e9;
    timespec until{};
    double seconds = std::floor(ms / 1000.0);
    until.tv_sec = static_cast<time_t>(seconds);
    until.tv_nsec = static_cast<long>(std::fmin((ms - seconds * 1000.0) * 1e6, 999999999.0));
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

double ProcessCpuMs() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return ToMs(used);
}

}  // namespace kestrel::platform
