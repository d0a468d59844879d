// OpenGLDurudozi: the one renderer object. It owns the window, the OpenGL context, the
// full-screen state, the frame clock, the frame-rate grid and the extension entry points.
//
// The floors above are never called from here by name: whoever makes the renderer hands it the
// lists of what goes with the window and what is set up again after the window is made or
// resized (the core writes them out), and pumped events come back to the caller as values.
#pragma once

#include <vector>

#include "platform/window.h"

namespace kestrel {

// What a drawing family releases with the window; `glUsable` tells whether GL objects can
// still be deleted (the window and its context are open).
using ReleaseHook = void (*)(bool glUsable);
// What a drawing family sets up again once the window is made or changes size.
using ResetHook = void (*)();

// Called in their order: `release` when the window goes, `reset` once it is made or resized.
struct WindowLifecycle {
    std::vector<ReleaseHook> release;
    std::vector<ResetHook> reset;
};

class OpenGLDurudozi {
public:
    explicit OpenGLDurudozi(WindowLifecycle lifecycle = {});
    virtual ~OpenGLDurudozi();
    OpenGLDurudozi(const OpenGLDurudozi&) = delete;
    OpenGLDurudozi& operator=(const OpenGLDurudozi&) = delete;

    double ClockMs() const;                  // the runtime's millisecond clock
    bool CreateGLWindow(int width, int height, int bits, int rate, int samples);
    bool OwnsWindow() const;                 // the window this renderer made is open
    bool EnterFullscreen();                  // false (and windowed) when the mode cannot be had
    bool LeaveFullscreen();
    bool HideGLWindow();
    void ReleaseGLWindow();                  // frees the GL objects and destroys the window
    void SetFrameRate(int rate);             // 1000 / rate, or 2 ms for 0 or less
    bool PumpMessages(platform::Event& event);  // takes the next pending event; false when none
    bool NextGatheredMessage(platform::Event& event);  // one the frame wait gathered; false when none
    double SwapAndPace();                    // shows the frame on the grid; ms waited + 1
    double Pace();                           // as SwapAndPace for a frame already on the screen

    int screenWidth = 0;             // client size; also the full-screen mode size
    int screenHeight = 0;
    int colourBits = 0;
    bool isFullscreen = false;
    int samples = 0;                 // multisample samples in use
    double nextFrameTime = 0;        // earliest clock reading at which the next swap returns
    double frameTimeMs = 0;          // frame period
    bool alphaBits = false;          // the frame buffer was asked for alpha bits

private:
    bool OpenWindowWithSamples(int width, int height);
    void WarnIfSoftwareRenderer();
    void WaitForGridPoint(double spinMs);
    double PaceTo(double spinMs);
    void ResetDrawingState();

    bool madeWindow = false;         // CreateGLWindow succeeded and no release since
    WindowLifecycle lifecycle;
};

extern OpenGLDurudozi* Renderer;     // the renderer; null before start-up and after the end

// The renderer's clock reading, for code that has no renderer at hand.
double RuntimeClockMs();

// The frame grid: the first grid point after `next` that is not before `now`.
double NextGridPoint(double next, double periodMs, double now);
// The frame period for a rate: 1000 / rate, or 2 ms for a rate of 0 or less.
double FramePeriodForRate(int rate);
// The rate that reproduces a frame period when the window is made again (59 for 60).
int RateForPeriod(double periodMs);

}  // namespace kestrel
