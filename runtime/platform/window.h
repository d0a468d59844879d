// Platform window: one top-level window with an OpenGL compatibility context, and its events.
//
// Texts given here are Windows-1252 bytes, as all runtime texts are; the backend converts them.
#pragma once

namespace kestrel::platform {

struct WindowRequest {
    int width = 640;              // client width in pixels
    int height = 480;             // client height in pixels
    int samples = 0;              // multisample samples; 0 = none
    bool alphaBits = false;       // ask for 8 alpha bits in the frame buffer
    const char* className = nullptr;    // X11 WM_CLASS instance and class; null: the program's file name
    const char* title = "Kestrel";
};

bool WindowOpen(const WindowRequest& request);  // window + current GL context; false on failure
void WindowClose();                   // destroys window and context
bool WindowIsOpen();
int WindowSamples();                  // multisample samples in use; 0 = none
void WindowSetTitle(const char* text);
void WindowSetIcon(const unsigned char* rgba, int width, int height);  // RGBA rows, top row first
void WindowSetVisible(bool visible);
void WindowRaise();                   // to the front, with input focus
void WindowGetSize(int* width, int* height);   // client size in pixels
void WindowSetSize(int width, int height);     // client size in pixels, centred on the screen
bool WindowSetFullscreen(bool on);    // desktop-sized borderless window (no mode change) or back; true when done
void WindowSwap();                    // shows the back buffer
unsigned long long WindowSwapCount();  // swaps done since the process started; any thread
double WindowFirstSwapMs();            // MonotonicMs() when the first swap returned; -1 before it
void* GlProcAddress(const char* name);  // may be non-null even for unknown names
const char* WindowError();            // the backend's last error text
void DesktopSize(int* width, int* height);

enum class EventType {
    None, CloseRequest, FocusGained, FocusLost, Shown, Hidden, Exposed,
    KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, MouseWheel, TextInput
};

struct Event {
    EventType type = EventType::None;
    int scanCode = 0;     // keys: PC set-1 code, 0xE0-extended keys as 128 + code; 0 unmapped
    int x = 0, y = 0;     // mouse: position in the client area
    int dx = 0, dy = 0;   // mouse: relative motion; wheel: steps (dy > 0 away from the user)
    int button = 0;       // mouse: 1 left, 2 right, 3 middle, 4 and 5 extra
    int character = 0;    // text input: the Windows-1252 byte of its first character; 0 when the code page has none
    char text[32] = {};   // text input: every character in Windows-1252 ('?' where the code page has none), NUL-ended
};

bool PollEvent(Event* event);         // takes the next pending event; false when none
bool TakeGatheredEvent(Event* event); // as PollEvent, without asking the system for new ones
void PumpEvents();                    // gathers pending system events into the queue

}  // namespace kestrel::platform
