// Keyboard and mouse button state fed from the platform's event queue.
//
// A key pressed and released between two polls still reads as down at the next poll, so a
// quick tap is never lost.
#include <cctype>

#include "core/input_c.h"
#include "platform/keyboard.h"

namespace kestrel {

InputState* Input = nullptr;

// Creates the input state; the platform's queue needs no further set-up.
bool InitInput(bool /*hidePointer*/) {
    if (!Input) Input = new InputState();
    return true;
}

// Samples the keys: down now, or pressed and released since the last poll.
void PollKeyboard() {
    if (!Input) return;
    for (int code = 0; code < 256; ++code) {
        bool down = Input->liveDown[code] || Input->pressedSincePoll[code];
        Input->keyStates[code] = down ? 0x80 : 0;
        Input->pressedSincePoll[code] = false;
    }
}

// The key's state at the last poll.
bool KeyDown(int code) {
    return Input && code >= 0 && code < 256 && (Input->keyStates[code] & 0x80) != 0;
}

// The character a key gives in the active layout, with Shift applied to letters.
int ScanToChar(int code) {
    int c = platform::KeyCharacter(code);
    if (c >= 'a' && c <= 'z' && (KeyDown(42) || KeyDown(54))) c -= 32;
    return c;
}

// Whether the keys down produce a character other than the last one produced.
bool KeyCharDown() {
    if (!Input) return false;
    PollKeyboard();
    int found = 0;
    for (int code = 0; code < 255 && !found; ++code)
        if (KeyDown(code)) found = ScanToChar(code);
    if (found == Input->lastChar) return false;
    Input->lastChar = static_cast<unsigned char>(found);
    return found != 0;
}

// Whether a mouse button is down, or was pressed since the last call (a quick click counts).
bool AnyMouseButton() {
    if (!Input) return false;
    bool any = (Input->mouseButtons | Input->mouseButtonsPressed) != 0;
    Input->mouseButtonsPressed = 0;
    return any;
}

// Releases the input state.
void ReleaseInput() {
    delete Input;
    Input = nullptr;
}

// Feeds one key or mouse-button event into the state.
void InputHandleEvent(const platform::Event& event) {
    if (!Input) return;
    int code = event.scanCode & 0xFF;
    switch (event.type) {
        case platform::EventType::KeyDown:
            Input->liveDown[code] = true;
            Input->pressedSincePoll[code] = true;
            break;
        case platform::EventType::KeyUp: Input->liveDown[code] = false; break;
        case platform::EventType::MouseDown:
            if (event.button >= 1 && event.button <= 3) {
                Input->mouseButtons |= 1 << (event.button - 1);
                Input->mouseButtonsPressed |= 1 << (event.button - 1);
            }
            break;
        case platform::EventType::MouseUp:
            if (event.button >= 1 && event.button <= 3) Input->mouseButtons &= ~(1 << (event.button - 1));
            break;
        default: break;
    }
}

}  // namespace kestrel
