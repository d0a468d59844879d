// The renderer's window side: window and context creation with multisample fallback,
// full screen and back, hiding, release, extension entry points and the frame clock. Full
// screen is a desktop-sized window showing the frame enlarged (render/scaled_frame_c.h); the
// display mode is never changed.
#include "render/renderer_c.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/log.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/gl_functions_c.h"
#include "render/scaled_frame_c.h"

namespace kestrel {

OpenGLDurudozi* Renderer = nullptr;

namespace {

bool softwareWarningGiven = false;

constexpr const char* kSoftwareTitle = "!!OpenGL Software Emulation!!";

// Mesa's software rasterisers, and the one Windows shipped.
bool IsSoftwareRenderer(const char* renderer) {
    if (!renderer) return false;
    return std::strcmp(renderer, "Mesa Windows GDI Driver") == 0 ||
           std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
           std::strstr(renderer, "Software Rasterizer") || std::strstr(renderer, "swrast");
}

}  // namespace

double RuntimeClockMs() { return Renderer ? Renderer->ClockMs() : platform::MonotonicMs(); }

// Construction: no window yet; the frame clock starts now.
OpenGLDurudozi::OpenGLDurudozi(WindowLifecycle windowLifecycle) : lifecycle(std::move(windowLifecycle)) {
    nextFrameTime = ClockMs();
}

// Destruction: releases the window and the context with it.
OpenGLDurudozi::~OpenGLDurudozi() { ReleaseGLWindow(); }

// The monotonic clock in milliseconds.
double OpenGLDurudozi::ClockMs() const { return platform::MonotonicMs(); }

// Frame period from a rate.
void OpenGLDurudozi::SetFrameRate(int rate) { frameTimeMs = FramePeriodForRate(rate); }

// Opens the window, halving a multisample request (4, 2, 1) until the platform accepts one.
bool OpenGLDurudozi::OpenWindowWithSamples(int width, int height) {
    platform::WindowRequest request;
    request.width = width;
    request.height = height;
    request.alphaBits = alphaBits;
    request.title = "Kestrel";
    for (int n = samples; n > 0; n /= 2) {
        request.samples = n;
        if (platform::WindowOpen(request)) {
            samples = platform::WindowSamples();
            return true;
        }
    }
    samples = 0;
    request.samples = 0;
    return platform::WindowOpen(request);
}

// Creates the window and its OpenGL context.
bool OpenGLDurudozi::CreateGLWindow(int width, int height, int bits, int rate, int sampleCount) {
    SetFrameRate(rate);
    samples = sampleCount > 0 ? sampleCount : 0;
    const int scale = WindowScaleSetting();
    if (!OpenWindowWithSamples(ScaledWindowSide(width, scale), ScaledWindowSide(height, scale))) {
        madeWindow = false;
        return false;
    }
    madeWindow = true;
    platform::WindowGetSize(&screenWidth, &screenHeight);
    if (width > 0) screenWidth = width;
    if (height > 0) screenHeight = height;
    colourBits = bits != 0 ? bits : 24;
    isFullscreen = false;
    WarnIfSoftwareRenderer();
    nextFrameTime = ClockMs();
    LoadGlFunctions();
    platform::WindowSetVisible(true);
    ResetDrawingState();
    return true;
}

bool OpenGLDurudozi::OwnsWindow() const { return madeWindow && platform::WindowIsOpen(); }

void OpenGLDurudozi::ResetDrawingState() {
    for (ResetHook hook : lifecycle.reset) hook();
}

// A software rasteriser draws everything on the processor: say so once per process.
void OpenGLDurudozi::WarnIfSoftwareRenderer() {
    static const std::string rendererName = [] {
        const GLubyte* name = glGetString(GL_RENDERER);
        return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
    }();
    if (softwareWarningGiven || !IsSoftwareRenderer(rendererName.c_str())) return;
    softwareWarningGiven = true;
    // A modal box would stall a run that nobody watches: the warning goes to standard error.
    std::fprintf(stderr, "%s (%s): %s\n", kSoftwareTitle, rendererName.c_str(),
                 "Please update your GFX adapter's driver so it can render OpenGL by HARDWARE");
    AppendErrorLogLine("OpenGL Software Emulation");
}

// Back to a framed window of the program's size, centred.
bool OpenGLDurudozi::LeaveFullscreen() {
    if (!madeWindow) return true;
    if (isFullscreen) {
        platform::WindowSetFullscreen(false);
        platform::SleepFor(500);
    }
    const int scale = WindowScaleSetting();
    platform::WindowSetSize(ScaledWindowSide(screenWidth, scale), ScaledWindowSide(screenHeight, scale));
    platform::WindowSetVisible(true);
    platform::WindowRaise();
    ResetDrawingState();
    isFullscreen = false;
    return true;
}

// Full screen as a desktop-sized window around the enlarged frame; the context and its
// textures survive the switch. A desktop smaller than the frame cannot show it whole.
bool OpenGLDurudozi::EnterFullscreen() {
    if (!madeWindow) return false;
    int desktopWidth = 0, desktopHeight = 0;
    platform::DesktopSize(&desktopWidth, &desktopHeight);
    bool fits = desktopWidth >= screenWidth && desktopHeight >= screenHeight;
    if (!fits || !platform::WindowSetFullscreen(true)) {
        // The display only tells by the size it gave us: undo and stay windowed.
        platform::WindowSetFullscreen(false);
        AppendErrorLogLine("No Fullscreen Mode available");
        LeaveFullscreen();
        return false;
    }
    // The period survives a round trip through a whole-number rate: 60 comes back as 59.
    SetFrameRate(RateForPeriod(frameTimeMs));
    platform::WindowRaise();
    ResetDrawingState();
    isFullscreen = true;
    return true;
}

// Hidden window, for a program started with show mode 0.
bool OpenGLDurudozi::HideGLWindow() {
    if (isFullscreen) platform::WindowSetFullscreen(false);
    platform::WindowSetVisible(false);
    isFullscreen = false;
    return true;
}

// Frees the drawing families' GL objects and its own, then the window (the context with it).
void OpenGLDurudozi::ReleaseGLWindow() {
    bool glUsable = OwnsWindow();
    for (ReleaseHook hook : lifecycle.release) hook(glUsable);
    ReleaseScaledFrame(glUsable);
    if (!madeWindow) return;
    LeaveFullscreen();
    madeWindow = false;
    platform::WindowClose();
    ForgetGlFunctions();
    screenWidth = screenHeight = 0;
}

}  // namespace kestrel
