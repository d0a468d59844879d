// Frame pacing: 600 frames at 60 per second through the runtime's swap-and-wait, against a
// pure busy-wait and a sleep-only wait on the same grid, in one run on a real window.
// Prints the mean frame interval, the 99th percentile of lateness past the grid point and
// the CPU time of each, and last `pacing: cpu ours/busy = R, p99 ours/busy = Q`.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/frame.h"
#include "core/renderer.h"
#include "platform/clock.h"
#include "platform/window.h"

using namespace kestrel;

namespace {

constexpr int kFrames = 600;
constexpr int kRate = 60;

struct Result {
    double meanInterval = 0, p99Late = 0, cpuMs = 0;
};

void Swap() {
    platform::WindowSwap();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Runs one pacing method; `wait` returns when the frame may be shown, given its grid point.
Result Measure(const char* name, OpenGLDurudozi& renderer,
               const std::function<void(double gridPoint)>& frame) {
    std::vector<double> late, returns;
    double period = FramePeriodForRate(kRate);
    renderer.nextFrameTime = platform::MonotonicMs() + period;
    double cpu0 = platform::ProcessCpuMs();
    for (int i = 0; i < kFrames; ++i) {
        double gridPoint = renderer.nextFrameTime;
        frame(gridPoint);
        double now = platform::MonotonicMs();
        late.push_back(now - gridPoint);
        returns.push_back(now);
        if (renderer.nextFrameTime == gridPoint)
            renderer.nextFrameTime = NextGridPoint(gridPoint, period, now);
    }
    Result r;
    r.cpuMs = platform::ProcessCpuMs() - cpu0;
    r.meanInterval = (returns.back() - returns.front()) / (kFrames - 1);
    std::sort(late.begin(), late.end());
    r.p99Late = late[static_cast<size_t>(kFrames * 0.99)];
    std::printf("%-6s mean interval %.3f ms, p99 lateness %.3f ms, cpu %.1f ms\n", name,
                r.meanInterval, r.p99Late, r.cpuMs);
    return r;
}

}  // namespace

int main() {
    OpenGLDurudozi renderer;
    if (!renderer.CreateGLWindow(64, 64, 0, kRate, 0)) {
        std::fprintf(stderr, "pacing: no OpenGL window (run under xvfb-run)\n");
        return 1;
    }
    Result ours = Measure("ours", renderer, [&](double) { renderer.SwapAndPace(); });
    Result busy = Measure("busy", renderer, [&](double grid) {
        Swap();
        while (platform::MonotonicMs() <= grid) renderer.PumpMessages();
    });
    Measure("sleep", renderer, [&](double grid) {
        Swap();
        renderer.PumpMessages();
        platform::SleepFor(grid - platform::MonotonicMs());
        while (platform::MonotonicMs() <= grid) {
        }
    });
    // Lateness below a microsecond is clock noise: compare from there.
    double busyLate = std::max(busy.p99Late, 0.001), oursLate = std::max(ours.p99Late, 0.001);
    std::printf("pacing: cpu ours/busy = %.3f, p99 ours/busy = %.3f\n", ours.cpuMs / busy.cpuMs,
                oursLate / busyLate);
    return 0;
}
