// OpenGLDurudozi: the one renderer object. It owns the window, the OpenGL context, the
// full-screen state, the frame clock, the frame-rate grid and the extension entry points.
//
// The floors above plug into it rather than being called by it: the drawing families register
// what must be released with the window and what must be set up again after the window is
// made or resized (their 2D state), and the frame code registers where pumped events go.
#pragma once

#include "platform/window.h"

namespace kestrel {

class OpenGLDurudozi {
public:
    OpenGLDurudozi();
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
    bool PumpMessages();                     // dispatches every pending event; always true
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
};

extern OpenGLDurudozi* Renderer;     // the renderer; null before start-up and after the end

// What a drawing family releases with the window; `glUsable` tells whether GL objects can
// still be deleted (the window and its context are open).
using ReleaseHook = void (*)(bool glUsable);
void AddRenderReleaseHook(ReleaseHook hook);
// What a drawing family sets up again once the window is made or changes size.
using ResetHook = void (*)();
void AddRenderResetHook(ResetHook hook);
// Where pumped events go; without a sink they are dropped.
using EventSink = void (*)(const platform::Event& event);
void SetRenderEventSink(EventSink sink);

// The renderer's clock reading, for code that has no renderer at hand.
double RuntimeClockMs();

// The frame grid: the first grid point after `next` that is not before `now`.
double NextGridPoint(double next, double periodMs, double now);
// The frame period for a rate: 1000 / rate, or 2 ms for a rate of 0 or less.
double FramePeriodForRate(int rate);
// The rate that reproduces a frame period when the window is made again (59 for 60).
int RateForPeriod(double periodMs);

}  // namespace kestrel
