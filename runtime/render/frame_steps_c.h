// The steps of the game's frame loop that commands below the core take themselves: a command
// that runs for a while (a video, a cross-fade, a download, a program waited for) keeps the
// window answered and reads the player's keys through these, and a music start passes the
// pointer and the pause state through them.
//
// The core owns the frame loop and installs the steps at start-up. Without it (a test of one
// family) every step does nothing and every question answers no.
#pragma once

namespace kestrel {

struct FrameSteps {
    void (*presentFrame)() = nullptr;       // ends a frame as PresentFrame does
    void (*dispatchEvents)() = nullptr;     // pending window events to the window handling and input
    bool (*keyOrButtonDown)() = nullptr;    // a key that gives a character or a mouse button is down
    bool (*pointerShown)() = nullptr;       // the system pointer is shown
    void (*showPointer)(bool shown) = nullptr;  // as ShowPointer
    void (*resumeFrames)() = nullptr;       // the frame loop no longer stands still
    double (*timerMs)() = nullptr;          // as GetTimerMs
    void (*drawToScreen)() = nullptr;       // drawing back on the window, no sprite texture bound
};

void InstallFrameSteps(const FrameSteps& steps);
FrameSteps InstalledFrameSteps();

void PresentFrameStep();
void DispatchWindowEvents();
bool KeyOrButtonDown();
bool PointerShown();
void ShowPointerStep(bool shown);
void ResumeFrames();
double FrameTimerMs();        // the renderer's clock until the core installs its timer
void DrawToScreen();

}  // namespace kestrel
