// Frame pacing: 600 frames at 60 per second through the runtime's swap-and-wait, against a
// pure busy-wait and a sleep-only wait on the same grid, in one run on a real window. The
// three take turns in rounds of 50 frames, so a stall of the machine strikes them alike.
// Prints the mean frame interval, lateness past the grid point (p50, p90, p99, max) and the
// CPU time of each, and last `pacing: cpu ours/busy = R, p99 ours/busy = Q, p90 ours-busy = D ms`.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/frame.h"
#include "render/renderer_c.h"
#include "platform/clock.h"
#include "platform/window.h"

using namespace kestrel;

namespace {

constexpr int kFrames = 600;
constexpr int kRound = 50;
constexpr int kRate = 60;

struct Method {
    const char* name;
    std::function<void(double gridPoint)> frame;
    std::vector<double> late;
    double intervalSum = 0, cpuMs = 0;
    double p90 = 0, p99 = 0;
};

void Swap() {
    platform::WindowSwap();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// One round of frames on a fresh grid.
void RunRound(OpenGLDurudozi& renderer, Method& m) {
    double period = FramePeriodForRate(kRate);
    renderer.nextFrameTime = platform::MonotonicMs() + period;
    double cpu0 = platform::ProcessCpuMs(), first = 0, last = 0;
    for (int i = 0; i < kRound; ++i) {
        double gridPoint = renderer.nextFrameTime;
        m.frame(gridPoint);
        double now = platform::MonotonicMs();
        m.late.push_back(now - gridPoint);
        if (i == 0) first = now;
        last = now;
        if (renderer.nextFrameTime == gridPoint)
            renderer.nextFrameTime = NextGridPoint(gridPoint, period, now);
    }
    m.cpuMs += platform::ProcessCpuMs() - cpu0;
    m.intervalSum += (last - first) / (kRound - 1);
}

void Report(Method& m) {
    std::vector<double>& late = m.late;
    std::sort(late.begin(), late.end());
    size_t n = late.size();
    m.p90 = late[n * 9 / 10];
    m.p99 = late[n * 99 / 100];
    std::printf("%-6s mean interval %.3f ms, lateness p50 %.3f p90 %.3f p99 %.3f max %.3f ms, "
                "cpu %.1f ms\n",
                m.name, m.intervalSum / (kFrames / kRound), late[n / 2], m.p90, m.p99,
                late.back(), m.cpuMs);
}

}  // namespace

// Takes every pending event, as the frame presentation does.
void DrainEvents(OpenGLDurudozi& renderer) {
    platform::Event event;
    while (renderer.PumpMessages(event)) {
    }
}

int main() {
    OpenGLDurudozi renderer;
    if (!renderer.CreateGLWindow(64, 64, 0, kRate, 0)) {
        std::fprintf(stderr, "pacing: no OpenGL window (run under xvfb-run)\n");
        return 1;
    }
    Method methods[] = {
        {"ours",
         [&](double) {
             renderer.SwapAndPace();
             platform::Event event;
             while (renderer.NextGatheredMessage(event)) {
             }
         },
         {}},
        {"busy",
         [&](double grid) {
             Swap();
             while (platform::MonotonicMs() <= grid) DrainEvents(renderer);
         },
         {}},
        {"sleep",
         [&](double grid) {
             Swap();
             DrainEvents(renderer);
             platform::SleepFor(grid - platform::MonotonicMs());
             while (platform::MonotonicMs() <= grid) {
             }
         },
         {}},
    };
    for (int round = 0; round < kFrames / kRound; ++round)
        for (Method& m : methods) RunRound(renderer, m);
    for (Method& m : methods) Report(m);
    // Lateness below a microsecond is clock noise: compare from there.
    double busyLate = std::max(methods[1].p99, 0.001), oursLate = std::max(methods[0].p99, 0.001);
    std::printf("pacing: cpu ours/busy = %.3f, p99 ours/busy = %.3f, p90 ours-busy = %.3f ms\n",
                methods[0].cpuMs / methods[1].cpuMs, oursLate / busyLate, methods[0].p90 - methods[1].p90);
    return 0;
}
