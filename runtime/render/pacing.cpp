// The frame-rate grid: the swap returns on a fixed grid of frame periods. Rather than
// spinning for the whole idle part of a frame, the wait sleeps in short steps (events are
// still dispatched at least once a millisecond) and spins only the last stretch before the
// grid point, which keeps the grid exact while leaving the processor idle.
#include <GL/gl.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/window.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace {

constexpr double kSleepStepMs = 0.8;     // longest sleep between two event dispatches
constexpr double kMinSpinMs = 0.25;      // spin at least this long before a grid point
constexpr double kMaxSpinMs = 3.0;
constexpr double kSpinPumpMs = 0.25;     // event dispatches while spinning, at most this often

// How late sleeps wake up here, as a slowly decaying maximum of what was seen.
double sleepOvershootMs = 0.5;

// The stretch before a grid point that is spun rather than slept: twice the overshoot seen.
double SpinStretchMs() {
    return std::fmin(kMaxSpinMs, std::fmax(kMinSpinMs, 2 * sleepOvershootMs + 0.1));
}

// Sleeps and learns how late the platform's sleeps wake up.
void MeasuredSleep(double ms) {
    double start = platform::MonotonicMs();
    platform::SleepFor(ms);
    double over = platform::MonotonicMs() - start - ms;
    sleepOvershootMs = std::fmax(over, sleepOvershootMs * 0.98);
}

EventSink eventSink = nullptr;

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

void SetRenderEventSink(EventSink sink) { eventSink = sink; }

// Dispatches every pending event to the sink.
bool OpenGLDurudozi::PumpMessages() {
    platform::Event event;
    while (platform::PollEvent(&event))
        if (eventSink) eventSink(event);
    return true;
}

// Waits for the grid point: short sleeps while it is far, a spin for the last stretch. Events
// are dispatched at least once, also when the grid point has passed already.
void OpenGLDurudozi::WaitForGridPoint() {
    double lastPump = ClockMs();
    PumpMessages();
    for (double now = ClockMs(); now <= nextFrameTime; now = ClockMs()) {
        if (now - lastPump >= kSpinPumpMs) {
            PumpMessages();
            lastPump = now;
        }
        double left = nextFrameTime - now, spin = SpinStretchMs();
        if (left > spin) MeasuredSleep(std::fmin(kSleepStepMs, left - spin));
    }
}

// Shows the back buffer and returns no earlier than the grid point; skips missed points.
double OpenGLDurudozi::SwapAndPace() {
    platform::WindowSwap();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    double t0 = ClockMs();
    WaitForGridPoint();
    double now = ClockMs();
    nextFrameTime = NextGridPoint(nextFrameTime, frameTimeMs, now);
    return (now - t0) + 1;
}

}  // namespace kestrel
