// Frame presentation, the timing commands and the waiting commands.
#include "core/frame.h"

#include <cmath>

#include "core/input_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "core/scan_codes.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/render_state_c.h"
#include "media/media_c.h"
#include "network/network_lifecycle_c.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "platform/window.h"

namespace kestrel {

namespace {

// Window events go to the window handling, the rest to input.
void DispatchEvent(const platform::Event& event) {
    switch (event.type) {
        case platform::EventType::CloseRequest:
        case platform::EventType::FocusGained:
        case platform::EventType::FocusLost:
            InvalidateShownFrame();
            HandleWindowEvent(static_cast<int>(event.type));
            break;
        case platform::EventType::Exposed:
        case platform::EventType::Shown:
            InvalidateShownFrame();
            InputHandleEvent(event);
            break;
        default: InputHandleEvent(event); break;
    }
}

}  // namespace

void DispatchPendingEvents() {
    platform::Event event;
    while (Renderer && Renderer->PumpMessages(event)) DispatchEvent(event);
}

namespace {

// The frame wait has just asked the system for events: taking them needs no new request.
void DispatchGatheredEvents() {
    platform::Event event;
    while (Renderer && Renderer->NextGatheredMessage(event)) DispatchEvent(event);
}

// Freed memory stays with the process for the next frames, which mostly take the same blocks
// again; what the blocks of a minute left free goes back to the system once a minute, so that
// a program running for days holds no more than it uses.
void GiveBackFreedMemoryOnceAMinute(CoreState& core) {
    constexpr double kGiveBackEveryMs = 60000;
    if (core.frameNow - core.memoryGivenBackMs < kGiveBackEveryMs) return;
    core.memoryGivenBackMs = core.frameNow;
    platform::GiveBackFreedMemory();
}

}  // namespace

// Ends the program on Escape (when enabled) or on left Alt + F4.
void CheckEndKeys(bool escapeOnly) {
    bool end = Core().escapeEnabled && (KeyDown(kScanExtendedEscape) || KeyDown(kScanEscape));
    if (!escapeOnly) end = end || (KeyDown(kScanLeftAlt) && KeyDown(kScanF4));
    if (!end) return;
    ErrorCode = 0;
    ErrorLine = CurrentLine;
    EndProgram();
}

// Ends the frame: events, keys, pause, swap on the grid, and the next frame's start state.
void PresentFrame() {
    if (!Renderer) return;
    CoreState& core = Core();
    if (core.settings.debugMode) {
        platform::WindowSetVisible(true);
        platform::WindowRaise();
    }
    core.framePrevious = core.frameNow;
    core.frameNow = Renderer->ClockMs();
    while (core.paused) {
        ServiceMediaLoop();
        DispatchPendingEvents();
        if (core.paused) platform::SleepFor(100);
    }
    PollKeyboard();
    if (Input) Input->newFrame = true;
    CheckEndKeys(false);
    ServiceMediaLoop();
    FlushNetwork();
    DispatchPendingEvents();
    bool drawn = FinishRecordedFrame();
    ReturnDrawingToScreen();
    GiveBackFreedMemoryOnceAMinute(core);
    if (drawn) Renderer->SwapAndPace();
    else Renderer->Pace();
    // What the wait gathered, so that the next frame starts with the latest events.
    DispatchGatheredEvents();
    StartFrameDrawing();
}

// Milliseconds since the end of start-up.
double GetTimerMs() { return RuntimeClockMs() - Core().timerStart; }

// The last frame's duration; never 0 or negative.
double GetFrameTime() {
    double t = Core().frameNow - Core().framePrevious;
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
void SetAutoPause(double flag) { Core().autoPause = flag != 0; }

// Whether Escape ends the program.
void SetEscapeEnabled(double flag) { Core().escapeEnabled = flag != 0; }

namespace {

// One step of a wait: events and keys serviced for up to 75 ms, back early on any key, mouse
// or joystick activity.
void WaitStep() {
    InputActivityMark mark = MarkInputActivity();
    for (int pass = 0; pass < 15; ++pass) {
        ServiceMediaLoop();
        DispatchPendingEvents();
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
        ServiceMediaLoop();
        DispatchPendingEvents();
        WaitStep();
    }
    while (CharacterKeyHeld()) {
        DispatchPendingEvents();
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
