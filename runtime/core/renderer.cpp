// The renderer's window side: window and context creation with multisample fallback,
// full screen and back, hiding, release, extension entry points and the frame clock.
#include "core/renderer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "gfx2d/render_state_c.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace kestrel {

GlExtensions GlExt;

namespace {

bool softwareWarningGiven = false;
std::vector<ReleaseHook>& ReleaseHooks() {
    static std::vector<ReleaseHook> hooks;
    return hooks;
}

constexpr const char* kSoftwareTitle = "!!OpenGL Software Emulation!!";
constexpr const char* kSoftwareText =
    "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
    "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\nper HARDWARE "
    "unterst\xFCtzt!";

// Mesa's software rasterisers, and the one Windows shipped.
bool IsSoftwareRenderer(const char* renderer) {
    if (!renderer) return false;
    return std::strcmp(renderer, "Mesa Windows GDI Driver") == 0 ||
           std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
           std::strstr(renderer, "Software Rasterizer") || std::strstr(renderer, "swrast");
}

template <typename F>
void Load(F& pointer, const char* name) {
    pointer = reinterpret_cast<F>(platform::GlProcAddress(name));
}

}  // namespace

void AddRenderReleaseHook(ReleaseHook hook) { ReleaseHooks().push_back(hook); }

double RuntimeClockMs() { return Renderer ? Renderer->ClockMs() : platform::MonotonicMs(); }

// Construction: no window yet; the frame clock starts now.
OpenGLDurudozi::OpenGLDurudozi() { nextFrameTime = ClockMs(); }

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
    if (!OpenWindowWithSamples(width, height)) {
        hwnd = false;
        return false;
    }
    hwnd = true;
    platform::WindowGetSize(&screenWidth, &screenHeight);
    if (width > 0) screenWidth = width;
    if (height > 0) screenHeight = height;
    colourBits = bits != 0 ? bits : 24;
    isFullscreen = false;
    WarnIfSoftwareRenderer();
    nextFrameTime = ClockMs();
    LoadExtensions();
    platform::WindowSetVisible(true);
    ResetRenderState(0, 0, 0, 0);
    contextReady = true;
    return true;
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

// Loads the entry points of the extensions the context names.
void OpenGLDurudozi::LoadExtensions() {
    GlExt = GlExtensions{};
    const char* names = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!names) return;
    if (std::strstr(names, "GL_ARB_multitexture")) {
        Load(GlExt.glActiveTextureARB, "glActiveTextureARB");
        Load(GlExt.glMultiTexCoord2fARB, "glMultiTexCoord2fARB");
        Load(GlExt.glClientActiveTextureARB, "glClientActiveTextureARB");
        Load(GlExt.glGenBuffersARB, "glGenBuffersARB");
        Load(GlExt.glBindBufferARB, "glBindBufferARB");
        Load(GlExt.glBufferDataARB, "glBufferDataARB");
        Load(GlExt.glDeleteBuffersARB, "glDeleteBuffersARB");
        Load(GlExt.glMapBufferARB, "glMapBufferARB");
        Load(GlExt.glUnmapBufferARB, "glUnmapBufferARB");
        Load(GlExt.glGetBufferParameterivARB, "glGetBufferParameterivARB");
    }
    if (std::strstr(names, "GL_ARB_fragment_program")) {
        Load(GlExt.glCreateProgramObjectARB, "glCreateProgramObjectARB");
        Load(GlExt.glDeleteObjectARB, "glDeleteObjectARB");
        Load(GlExt.glCreateShaderObjectARB, "glCreateShaderObjectARB");
        Load(GlExt.glShaderSourceARB, "glShaderSourceARB");
        Load(GlExt.glCompileShaderARB, "glCompileShaderARB");
        Load(GlExt.glGetObjectParameterivARB, "glGetObjectParameterivARB");
        Load(GlExt.glAttachObjectARB, "glAttachObjectARB");
        Load(GlExt.glGetInfoLogARB, "glGetInfoLogARB");
        Load(GlExt.glLinkProgramARB, "glLinkProgramARB");
        Load(GlExt.glUseProgramObjectARB, "glUseProgramObjectARB");
        Load(GlExt.glGetUniformLocationARB, "glGetUniformLocationARB");
        Load(GlExt.glUniform1fARB, "glUniform1fARB");
        Load(GlExt.glUniform1iARB, "glUniform1iARB");
    }
}

// Back to a framed window of the program's size, centred.
bool OpenGLDurudozi::LeaveFullscreen() {
    if (!hwnd) return true;
    if (isFullscreen) {
        platform::WindowSetFullscreen(false);
        platform::SleepFor(500);
    }
    platform::WindowSetSize(screenWidth, screenHeight);
    platform::WindowSetVisible(true);
    platform::WindowRaise();
    ResetRenderState(0, 0, 0, 0);
    isFullscreen = false;
    return true;
}

// Full screen at the program's size; the context and its textures survive the switch.
bool OpenGLDurudozi::EnterFullscreen() {
    if (!hwnd) return false;
    if (!platform::WindowSetFullscreen(true)) {
        // The display only tells by the size it gave us: undo and stay windowed.
        platform::WindowSetFullscreen(false);
        AppendErrorLogLine("No Fullscreen Mode available");
        LeaveFullscreen();
        return false;
    }
    // The period survives a round trip through a whole-number rate: 60 comes back as 59.
    SetFrameRate(RateForPeriod(frameTimeMs));
    platform::WindowRaise();
    ResetRenderState(0, 0, 0, 0);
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

// Frees the drawing families' GL objects, then the window (the context with it).
void OpenGLDurudozi::ReleaseGLWindow() {
    for (ReleaseHook hook : ReleaseHooks()) hook(contextReady);
    if (!hwnd) return;
    LeaveFullscreen();
    contextReady = false;
    platform::WindowClose();
    hwnd = false;
    screenWidth = screenHeight = 0;
}

}  // namespace kestrel
