// The window and OpenGL context on SDL2, and the event queue translated to the runtime's
// event records.
#include "platform/window.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/keyboard.h"
#include "platform/sdl/sdl_c.h"
#include "platform/system.h"

namespace kestrel::platform {

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
std::atomic<unsigned long long> swapCount{0};  // read by other threads too (test watchers)
double firstSwapMs = -1;

void SetContextAttributes(const WindowRequest& request) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.alphaBits ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, request.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, request.samples > 0 ? request.samples : 0);
}

bool IsOurWindow(Uint32 windowId) {
    return window && windowId == SDL_GetWindowID(window);
}

bool TranslateWindowEvent(const SDL_WindowEvent& e, Event* out) {
    if (!IsOurWindow(e.windowID)) return false;
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE: out->type = EventType::CloseRequest; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out->type = EventType::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->type = EventType::FocusLost; return true;
        case SDL_WINDOWEVENT_SHOWN: out->type = EventType::Shown; return true;
        case SDL_WINDOWEVENT_HIDDEN: out->type = EventType::Hidden; return true;
        case SDL_WINDOWEVENT_EXPOSED: out->type = EventType::Exposed; return true;
        default: return false;
    }
}

bool Translate(const SDL_Event& e, Event* out) {
    *out = Event{};
    switch (e.type) {
        case SDL_QUIT: out->type = EventType::CloseRequest; return true;
        case SDL_WINDOWEVENT: return TranslateWindowEvent(e.window, out);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) return false;
            out->type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            // Keys without a number still come through (as 0): typed text follows its key.
            out->scanCode = ScanCodeFromSdl(e.key.keysym.scancode);
            return true;
        case SDL_TEXTINPUT:
            out->type = EventType::TextInput;
            out->character = Cp1252FromUtf8(e.text.text);
            // At most one byte a character, so SDL's text always fits.
            Cp1252TextFromUtf8(e.text.text).copy(out->text, sizeof out->text - 1);
            return true;
        case SDL_MOUSEMOTION:
            out->type = EventType::MouseMove;
            out->x = e.motion.x;
            out->y = e.motion.y;
            out->dx = e.motion.xrel;
            out->dy = e.motion.yrel;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            out->x = e.button.x;
            out->y = e.button.y;
            // SDL numbers middle 2 and right 3; the runtime numbers right 2 and middle 3.
            out->button = e.button.button == SDL_BUTTON_MIDDLE  ? 3
                          : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                                : e.button.button;
            return true;
        case SDL_MOUSEWHEEL:
            out->type = EventType::MouseWheel;
            out->dx = e.wheel.x;
            out->dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            return true;
        default: return false;
    }
}

}  // namespace

SDL_Window* SdlWindow() { return window; }

// SDL falls back to a driver that shows nothing when no display answers; a game would then run
// for ever with no window. Such a driver is taken only when it was asked for by name.
static bool HeadlessDriverUnasked() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
}

bool SdlVideoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (!HeadlessDriverUnasked()) return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetError("no display: set DISPLAY or WAYLAND_DISPLAY");
    return false;
}

namespace {

std::string ProgramFileName() {
    std::string path = ExecutablePath();
    std::string name = path.substr(path.find_last_of('/') + 1);
    return name.empty() ? "Kestrel" : name;
}

}  // namespace

bool WindowOpen(const WindowRequest& request) {
    WindowClose();
    // The desktop groups windows, and finds their desktop entry, by the X11 class: each game
    // has its own. SDL reads it from the environment when the window is made, for both the
    // instance and the class.
    const std::string className = request.className ? request.className : ProgramFileName();
    setenv("SDL_VIDEO_X11_WMCLASS", className.c_str(), 1);
    if (!SdlVideoReady()) return false;
    SetContextAttributes(request);
    window = SDL_CreateWindow(Utf8FromCp1252(request.title).c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, request.width, request.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        WindowClose();
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // pacing is the runtime's own
    return true;
}

void WindowClose() {
    if (context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

bool WindowIsOpen() { return window != nullptr; }

int WindowSamples() {
    int buffers = 0, samples = 0;
    if (!window) return 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    return buffers > 0 ? samples : 0;
}

void WindowSetTitle(const char* text) {
    if (window) SDL_SetWindowTitle(window, Utf8FromCp1252(text ? text : "").c_str());
}

void WindowSetIcon(const unsigned char* rgba, int width, int height) {
    if (!window || !rgba || width <= 0 || height <= 0) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba), width,
                                                          height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

void WindowSetVisible(bool visible) {
    if (!window) return;
    if (visible)
        SDL_ShowWindow(window);
    else
        SDL_HideWindow(window);
}

void WindowRaise() {
    if (window) SDL_RaiseWindow(window);
}

void WindowGetSize(int* width, int* height) {
    *width = *height = 0;
    if (window) SDL_GetWindowSize(window, width, height);
}

void WindowSetSize(int width, int height) {
    if (!window) return;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Full screen is a borderless window over the whole desktop; the display mode stays as it is.
// The window is given the desktop's place and size itself, where no window manager acts on
// the full-screen request (which SDL counts as done all the same), and then makes that request.
bool WindowSetFullscreen(bool on) {
    if (!window) return false;
    if (!on) {
        if (SDL_SetWindowFullscreen(window, 0) != 0) return false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_PumpEvents();
        return true;
    }
    int displayIndex = SDL_GetWindowDisplayIndex(window);
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(displayIndex < 0 ? 0 : displayIndex, &desktop) != 0) return false;
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, desktop.x, desktop.y);
    SDL_SetWindowSize(window, desktop.w, desktop.h);
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return desktop.w == w && desktop.h == h;
}

void WindowSwap() {
    if (!window) return;
    SDL_GL_SwapWindow(window);
    if (swapCount++ == 0) firstSwapMs = MonotonicMs();
}

unsigned long long WindowSwapCount() { return swapCount; }

double WindowFirstSwapMs() { return firstSwapMs; }

void* GlProcAddress(const char* name) {
    return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetProcAddress(name) : nullptr;
}

const char* WindowError() { return SDL_GetError(); }

void DesktopSize(int* width, int* height) {
    *width = *height = 0;
    SDL_DisplayMode mode{};
    if (SdlVideoReady() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        *width = mode.w;
        *height = mode.h;
    }
}

void PumpEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
}

bool PollEvent(Event* event) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (Translate(e, event)) return true;
    return false;
}

bool TakeGatheredEvent(Event* event) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        if (Translate(e, event)) return true;
    return false;
}

// Takes the next pending key or text event only; window and mouse events stay queued.
bool PollKeyEvent(Event* event) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) == 1)
        if (Translate(e, event)) return true;
    return false;
}

}  // namespace kestrel::platform
