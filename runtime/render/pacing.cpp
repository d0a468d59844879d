// The frame-rate grid: the swap returns on a fixed grid of frame periods. Rather than
// spinning for the whole idle part of a frame, the wait sleeps until just before the grid
// point (waking every few milliseconds to dispatch events) and spins only the last stretch,
// which keeps the grid exact while leaving the processor idle. The stretch follows how late
// this machine's sleeps wake up: a little more than nearly all of the recent ones.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/clock.h"
#include "platform/window.h"
#include "render/renderer_c.h"
#include "render/scaled_frame_c.h"

namespace kestrel {

namespace {

constexpr double kSleepStepMs = 20.0;    // longest sleep between two event dispatches
constexpr double kMinSpinMs = 0.05;      // spin at least this long before a grid point
constexpr double kMaxSpinMs = 1.0;
constexpr double kFirstSpinMs = 0.5;     // until enough wake-ups were seen
constexpr double kSpinMarginMs = 0.03;
constexpr double kSpinPumpMs = 0.25;     // event dispatches while spinning, at most this often
constexpr int kLatenessSamples = 128;
constexpr int kLatenessRank = 10;        // the tenth latest of the last 128: about the 92nd percentile

// How late recent sleeps woke up, in ms.
class WakeLateness {
public:
    void Add(double ms) {
        samples[next] = ms;
        next = (next + 1) % kLatenessSamples;
        count = std::min(count + 1, kLatenessSamples);
    }
    double SpinStretchMs() const {
        if (count < kLatenessSamples) return kFirstSpinMs;
        std::array<double, kLatenessSamples> sorted = samples;
        std::nth_element(sorted.begin(), sorted.end() - kLatenessRank, sorted.end());
        double high = sorted[kLatenessSamples - kLatenessRank];
        return std::fmin(kMaxSpinMs, std::fmax(kMinSpinMs, high + kSpinMarginMs));
    }

private:
    std::array<double, kLatenessSamples> samples{};
    int next = 0;
    int count = 0;
};

WakeLateness wakeLateness;

}  // namespace

double NextGridPoint(double next, double periodMs, double now) {
    double point = next + periodMs;
    if (periodMs > 0 && point < now) {
        // The missed points are skipped in one step: counting them one by one takes billions of
        // steps after a long wait at a huge rate, and never ends once the period is below the
        // clock reading's precision.
        point += std::ceil((now - point) / periodMs) * periodMs;
        if (point < now) point += periodMs;
    }
    return point;
}

double FramePeriodForRate(int rate) {
    return rate > 0 ? static_cast<double>(1000.0L / rate) : 2.0;
}

int RateForPeriod(double periodMs) {
    return periodMs > 0 ? static_cast<int>(1000.0 / periodMs) : 5;
}

// The events the system has for the window, one at a time, gathered on demand.
bool OpenGLDurudozi::PumpMessages(platform::Event& event) { return platform::PollEvent(&event); }

bool OpenGLDurudozi::NextGatheredMessage(platform::Event& event) {
    return platform::TakeGatheredEvent(&event);
}

// Waits for the grid point: sleeps while it is farther than `spinMs`, then spins. The system's
// events are gathered after each sleep and now and then while spinning, so the window stays
// answered and the next frame's dispatch finds the latest ones; at least once, also when the
// grid point has passed already.
void OpenGLDurudozi::WaitForGridPoint(double spinMs) {
    bool pumped = false;
    double lastPump = ClockMs();
    for (double now = lastPump; now <= nextFrameTime; now = ClockMs()) {
        double wakeAt = std::fmin(nextFrameTime - spinMs, now + kSleepStepMs);
        if (now < wakeAt) {
            platform::SleepUntil(wakeAt);
            wakeLateness.Add(ClockMs() - wakeAt);
        } else if (now - lastPump < kSpinPumpMs) {
            continue;
        }
        platform::PumpEvents();
        lastPump = ClockMs();
        pumped = true;
    }
    if (!pumped) platform::PumpEvents();
}

// Shows the back buffer and returns no earlier than the grid point; skips missed points.
double OpenGLDurudozi::SwapAndPace() {
    ShowFrameScaled();
    platform::WindowSwap();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return PaceTo(wakeLateness.SpinStretchMs());
}

// Nothing new reaches the screen, so returning a little after the grid point costs nothing:
// the wait sleeps all the way instead of spinning.
double OpenGLDurudozi::Pace() { return PaceTo(0); }

double OpenGLDurudozi::PaceTo(double spinMs) {
    double t0 = ClockMs();
    WaitForGridPoint(spinMs);
    double now = ClockMs();
    nextFrameTime = NextGridPoint(nextFrameTime, frameTimeMs, now);
    return (now - t0) + 1;
}

}  // namespace kestrel
