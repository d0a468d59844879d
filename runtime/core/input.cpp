// The input state: its set-up and release, the event feed, and the keyboard commands
// KeyState and KeyChar with the key operations other code uses.
//
// Keys come from the platform's event queue. A key pressed and released between two polls
// still reads as down: its latch is reported by every poll until the frame has moved on
// (both the frame clock and the frame grid have advanced since it was first reported), or,
// in the waits where no frames pass, for a short hold time. So a quick tap is seen by the
// game's key tests and by the frame's end-key test alike, and is never lost. The characters
// typed are also queued in order for the text line, which must not lose a key that KeyChar's
// one-character view of the keys down may pass over.
#include "core/input.h"

#include <algorithm>
#include <cmath>

#include "core/input_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "core/scan_codes.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace kestrel {

InputState* Input = nullptr;

namespace {

constexpr unsigned kStatusOk = 1;
constexpr unsigned kStatusNoDevices = 0x8000000A;
constexpr unsigned kStatusNoMouse = 0x8000000C;
constexpr int kMaxJoysticks = 10;
constexpr double kKeyPumpIntervalMs = 1;  // a busy key loop gathers platform events this often
constexpr double kMinLatchHoldMs = 100;
constexpr size_t kMaxTypedCharacters = 65536;  // more is dropped until a line takes some
constexpr unsigned char kEnterCharacter = 10;
constexpr unsigned char kBackspaceCharacter = 8;

// How long a reported tap may keep reading as down when no frame passes.
double LatchHoldMs() {
    double period = Renderer ? Renderer->frameTimeMs : 0;
    return std::max(kMinLatchHoldMs, 3 * period);
}

// Takes the pending key and text events from the platform queue, at most once a millisecond.
void GatherKeyEvents() {
    double now = platform::MonotonicMs();
    if (now - Input->lastKeyPumpMs < kKeyPumpIntervalMs) return;
    Input->lastKeyPumpMs = now;
    platform::PumpEvents();
    platform::Event event;
    while (platform::PollKeyEvent(&event)) InputHandleEvent(event);
}

// Updates one key's latch for a poll; true while it still reads as down.
bool LatchReadsDown(KeyLatch& latch, double now) {
    if (!latch.pending) return false;
    double grid = Renderer ? Renderer->nextFrameTime : 0;
    if (!latch.shown) {
        latch.shown = true;
        latch.shownFrame = Core().frameNow;
        latch.shownGrid = grid;
        latch.shownAt = now;
        return true;
    }
    bool frameMovedOn = Core().frameNow != latch.shownFrame && grid != latch.shownGrid;
    // The clock alone ends a tap only while no frame is being shown at all (the waits): a slow
    // frame must not lose a tap before the game has looked at its keys.
    bool noFrames = Core().frameNow == latch.shownFrame && grid == latch.shownGrid;
    if (frameMovedOn || (noFrames && now - latch.shownAt >= LatchHoldMs())) latch.pending = false;
    return latch.pending;
}

bool ShiftDown() { return KeyDown(kScanLeftShift) || KeyDown(kScanRightShift); }

// Lower-case letters of the code page become upper case.
int UpperCase(int c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

// The first character the keys down produce, scanning codes upwards.
int CharacterOfKeysDown() {
    PollKeyboard();
    int found = 0;
    for (int code = 0; code < 255 && !found; ++code)
        if (KeyDown(code)) found = ScanToChar(code);
    if (found && ShiftDown() && found >= 'a' && found <= 'z') found -= 32;
    return found;
}

// The edge trigger shared by KeyChar and KeyCharDown: only a character other than the last.
int NextCharacter() {
    if (!Input) return 0;
    int c = CharacterOfKeysDown();
    if (c == Input->lastChar) return 0;
    Input->lastChar = static_cast<unsigned char>(c);
    return c;
}

void KeepTyped(unsigned char c) {
    if (Input->typed.size() < kMaxTypedCharacters) Input->typed.push_back(c);
}

void KeepTypedText(const char* text, size_t capacity) {
    for (size_t i = 0; i < capacity && text[i]; ++i) KeepTyped(static_cast<unsigned char>(text[i]));
}

void HandleKeyDown(int code) {
    Input->textKey = code ? code : -1;
    if (code == kScanEnter || code == kScanKeypadEnter) KeepTyped(kEnterCharacter);
    if (code == kScanBackspace) KeepTyped(kBackspaceCharacter);
    if (!code) return;
    Input->liveDown[code] = true;
    Input->latches[code] = KeyLatch{};
    Input->latches[code].pending = true;
    Input->keyTextKnown[code] = true;
    Input->keyText[code] = 0;
}

void HandleMouseButton(int button, bool down) {
    if (button < 1 || button > 3) return;
    int bit = 1 << (button - 1);
    if (down) {
        Input->mouseButtons |= bit;
        Input->mouseButtonsPressed |= bit;
    } else {
        Input->mouseButtons &= ~bit;
    }
}

// Keeps accumulated motion within a range where sums cannot overflow.
int AddLimited(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp(sum, -1000000000LL, 1000000000LL));
}

}  // namespace

// Sets up keyboard, mouse and joysticks; failures are logged and leave a working fallback.
unsigned InitInput(bool hidePointer) {
    if (!Input) Input = new InputState();
    unsigned status = kStatusOk;
    Input->devicesReady = platform::JoysticksStart();
    if (!Input->devicesReady) {
        AppendErrorLogLine("No DX_Input");
        status = kStatusNoDevices;
    }
    int x = 0, y = 0;
    if (PointerPosition(&x, &y)) {
        Input->mouseX = x;
        Input->mouseY = y;
    }
    platform::StartTextEvents();
    Input->pointerVisible = false;
    if (hidePointer) {
        platform::MouseShowCursor(false);
        Input->mouseCaptured = platform::MouseSetCaptured(true);
        if (!Input->mouseCaptured) {
            AppendErrorLogLine("No DX_Mouse");
            status = kStatusNoMouse;
        }
    } else {
        ShowPointer(1);
    }
    Input->joystickCount = Input->devicesReady ? platform::JoysticksOpen(kMaxJoysticks) : 0;
    return status;
}

// Samples the keys: down now, or a tap that the polls have not yet moved past.
void PollKeyboard() {
    if (!Input) return;
    GatherKeyEvents();
    if (!Input->lineOpen) Input->typed.clear();
    double now = platform::MonotonicMs();
    for (int code = 0; code < 256; ++code) {
        bool latched = LatchReadsDown(Input->latches[code], now);
        Input->keyStates[code] = Input->liveDown[code] || latched ? 0x80 : 0;
    }
}

// The key's state at the last poll.
bool KeyDown(int code) {
    return Input && code >= 0 && code < 256 && (Input->keyStates[code] & 0x80) != 0;
}

// 1 while the key is down; the code is taken as a 16-bit number and its low byte used.
double KeyState(double code) {
    PollKeyboard();
    double t = std::trunc(code);
    long long wide = std::isfinite(t) && std::fabs(t) < 9.2e18 ? static_cast<long long>(t) : 0;
    return KeyDown(static_cast<int>(static_cast<unsigned short>(wide) & 0xFF)) ? 1 : 0;
}

// The character a key gives: Enter 10, Backspace 8, other control characters and modifier
// keys 0; otherwise what the key typed at its last press in the active layout (Shift
// included), or for a key not pressed yet its character in the layout.
int ScanToChar(int code) {
    if (code == kScanEnter || code == kScanKeypadEnter) return 10;
    if (code == kScanBackspace) return 8;
    switch (code) {
        case kScanLeftControl: case kScanLeftShift: case kScanRightShift: case kScanLeftAlt:
        case kScanCapsLock: case kScanNumLock: case kScanMenu: return 0;
        default: break;
    }
    if (!Input || code < 0 || code > 255) return 0;
    int c = Input->keyTextKnown[code] ? Input->keyText[code] : platform::KeyCharacter(code);
    if (!Input->keyTextKnown[code] && ShiftDown()) c = UpperCase(c);
    return c < 32 && c != 8 && c != 10 ? 0 : c;
}

// Whether the keys down produce a character other than the last one produced.
bool KeyCharDown() { return NextCharacter() != 0; }

// The newly typed character, 0 when none (a held key gives its character once).
double KeyChar() { return NextCharacter(); }

// The newly typed character as a one-character text; empty when none.
ValueString KeyCharText() {
    char text[2] = {static_cast<char>(NextCharacter()), 0};
    return ValueString(text);
}

void OpenTypedLine() {
    if (Input) Input->lineOpen = true;
}

int TakeTypedCharacter() {
    if (!Input || Input->typed.empty()) return 0;
    int c = Input->typed.front();
    Input->typed.pop_front();
    return c;
}

void CloseTypedLine() {
    if (!Input) return;
    Input->lineOpen = false;
    Input->lastChar = kEnterCharacter;
}

// Gives the mouse back and closes the devices.
void ReleaseInput() {
    if (!Input) return;
    ShowPointer(1);
    platform::JoysticksClose();
    delete Input;
    Input = nullptr;
}

// Feeds one key, text or mouse event into the state.
void InputHandleEvent(const platform::Event& event) {
    if (!Input) return;
    int code = event.scanCode & 0xFF;
    switch (event.type) {
        case platform::EventType::KeyDown: HandleKeyDown(code); break;
        case platform::EventType::KeyUp: Input->liveDown[code] = false; break;
        case platform::EventType::TextInput:
            if (Input->textKey >= 0) Input->keyText[Input->textKey] = static_cast<unsigned char>(event.character);
            Input->textKey = -1;
            KeepTypedText(event.text, sizeof event.text);
            break;
        case platform::EventType::MouseDown: HandleMouseButton(event.button, true); break;
        case platform::EventType::MouseUp: HandleMouseButton(event.button, false); break;
        case platform::EventType::MouseMove:
            Input->motionDx = AddLimited(Input->motionDx, event.dx);
            Input->motionDy = AddLimited(Input->motionDy, event.dy);
            break;
        case platform::EventType::MouseWheel: Input->wheelSteps = AddLimited(Input->wheelSteps, event.dy); break;
        default: break;
    }
}

}  // namespace kestrel
