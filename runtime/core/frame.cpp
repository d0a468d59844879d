// Frame presentation and pacing, the timing commands and the waiting commands.
//
// The swap returns on a fixed grid of frame periods. Rather than spinning for the whole idle
// part of a frame, the wait sleeps in short steps (events are still dispatched at least once a
// millisecond) and spins only the last stretch before the grid point, which keeps the grid
// exact while leaving the processor idle.
#include "core/frame.h"

#include <GL/gl.h>

#include <cmath>

#include "core/input_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "gfx2d/render_state_c.h"
#include "platform/clock.h"
#include "platform/window.h"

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

void PumpIfRenderer() {
    if (Renderer) Renderer->PumpMessages();
}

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

// Dispatches every pending event: window events to the window handling, the rest to input.
bool OpenGLDurudozi::PumpMessages() {
    platform::Event event;
    while (platform::PollEvent(&event)) {
        switch (event.type) {
            case platform::EventType::CloseRequest:
            case platform::EventType::FocusGained:
            case platform::EventType::FocusLost:
                HandleWindowEvent(static_cast<int>(event.type));
                break;
            default: InputHandleEvent(event); break;
        }
    }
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

// Ends the program on Escape (when enabled) or on left Alt + F4.
void CheckEndKeys(bool escapeOnly) {
    bool end = EscapeEnabled && (KeyDown(129) || KeyDown(1));
    if (!escapeOnly) end = end || (KeyDown(56) && KeyDown(62));
    if (!end) return;
    ErrorCode = 0;
    ErrorLine = CurrentLine;
    EndProgram();
}

// Ends the frame: events, keys, pause, swap on the grid, and the next frame's start state.
void PresentFrame() {
    if (!Renderer) return;
    if (DebugMode) {
        platform::WindowSetVisible(true);
        platform::WindowRaise();
    }
    FramePrevious = FrameNow;
    FrameNow = Renderer->ClockMs();
    while (Paused) {
        Renderer->PumpMessages();
        if (Paused) platform::SleepFor(100);
    }
    PollKeyboard();
    if (Input) Input->newFrame = true;
    CheckEndKeys(false);
    Renderer->PumpMessages();
    ReturnDrawingToScreen();
    Renderer->SwapAndPace();
    glEnable(GL_BLEND);
    glDisable(GL_BLEND);
    Render2D().globalAlpha = 1;
    glColor4f(1, 1, 1, 1);
    // The background goes under the whole screen whatever viewport the last frame left.
    ResetRenderState(0, 0, 0, 0);
    DrawBackground(0);
    ResetRenderState(0, 0, 0, 0);
}

// Milliseconds since the end of start-up.
double GetTimerMs() { return RuntimeClockMs() - TimerStart; }

// The last frame's duration; never 0 or negative.
double GetFrameTime() {
    double t = FrameNow - FramePrevious;
    return t > 0 ? t : 1;
}

// Sleeps for the whole milliseconds given.
void SleepMs(double ms) {
    if (ms >= 1) platform::SleepFor(std::trunc(ms));
}

// Sets the frame cap.
void SetFrameRate(double rate) {
    if (!Renderer) return;
    double r = std::trunc(rate);
    Renderer->SetFrameRate(r > 2147483647.0 ? 2147483647 : r > 0 ? static_cast<int>(r) : 0);
}

// 1 in full-screen mode.
double IsFullscreen() { return Renderer && Renderer->isFullscreen ? 1 : 0; }

// Pause while the window is inactive.
void SetAutoPause(double flag) { AutoPause = flag != 0; }

// Whether Escape ends the program.
void SetEscapeEnabled(double flag) { EscapeEnabled = flag != 0; }

namespace {

// One step of a wait: events and keys serviced for up to 75 ms, back early on any key, mouse
// or joystick activity.
void WaitStep() {
    InputActivityMark mark = MarkInputActivity();
    for (int pass = 0; pass < 15; ++pass) {
        PumpIfRenderer();
        PollKeyboard();
        if (Input) Input->newFrame = true;
        CheckEndKeys(true);
        // A click still waiting to be read counts, and is left for the caller to read.
        if (!Input || Input->mouseButtonsPressed != 0 || InputActivitySince(mark)) return;
        platform::SleepFor(5);
    }
}

// Whether a key that gives a character is still down.
bool CharacterKeyHeld() {
    PollKeyboard();
    for (int code = 0; code < 255; ++code)
        if (KeyDown(code) && ScanToChar(code)) return true;
    return false;
}

}  // namespace

// Waits for a key that gives a character, then for its release.
void WaitKey() {
    if (!Input) return;
    while (!KeyCharDown()) {
        PumpIfRenderer();
        WaitStep();
    }
    while (CharacterKeyHeld()) {
        PumpIfRenderer();
        platform::SleepFor(1);
    }
}

// Waits for the buttons to be released, then for a press.
void WaitMouse() {
    if (!Input) return;
    while (AnyMouseButton()) WaitStep();
    while (!AnyMouseButton()) WaitStep();
}

}  // namespace kestrel
