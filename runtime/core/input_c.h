// The input state object and the operations the frame, wait, start-up and ending code use.
//
// Keys use the runtime's scan-code numbering (PC set-1 codes, 0xE0-extended keys at 128 +
// code). The state is fed from the platform's event queue: key, text, mouse and wheel events
// arrive through InputHandleEvent (and PollKeyboard, which takes the key events itself).
#pragma once

#include <deque>

#include "platform/window.h"

namespace kestrel {

// A key pressed since an earlier poll: it reads as down until the polls have moved on a frame.
struct KeyLatch {
    bool pending = false;         // pressed since it was last cleared
    bool shown = false;           // a poll has reported it
    double shownFrame = 0;        // the frame clock (Core().frameNow) when it was first reported
    double shownGrid = 0;         // the renderer's next grid point then
    double shownAt = 0;           // clock reading then (ms)
};

struct InputState {
    int mouseX = 100, mouseY = 100;       // the game's pointer position in client pixels
    bool devicesReady = false;            // the joystick layer is running
    bool mouseCaptured = false;           // the mouse is taken exclusively (relative motion)
    int joystickCount = 0;                // joysticks opened at start-up
    unsigned char keyStates[256] = {};    // last keyboard sample; bit 7 set = key down
    bool pointerVisible = false;          // the system cursor is shown
    bool newFrame = true;                 // the next mouse reading computes fresh movement
    short lastDx = 0, lastDy = 0, lastWheel = 0;  // this frame's movement, repeated to later readings

    bool liveDown[256] = {};              // the key is down now, as the events tell
    KeyLatch latches[256];                // quick taps kept for the polls that follow
    unsigned char keyText[256] = {};      // the character the key typed at its last press
    bool keyTextKnown[256] = {};          // keyText holds what the last press typed
    int textKey = -1;                     // the key that typed text belongs to
    unsigned char lastChar = 0;           // memory of the edge-triggered character commands
    double lastKeyPumpMs = -1e300;        // when PollKeyboard last gathered platform events
    std::deque<unsigned char> typed;      // typed characters (Enter 10, Backspace 8) in order, for a text line
    bool lineOpen = false;                // a text line is read: keyboard samples keep what is typed

    int mouseButtons = 0;                 // bit 0 left, bit 1 right, bit 2 middle: down now
    int mouseButtonsPressed = 0;          // buttons pressed since the last fresh reading
    int frameClicks = 0;                  // buttons pressed before this frame's fresh reading
    int motionDx = 0, motionDy = 0;       // relative motion since the last fresh reading
    int wheelSteps = 0;                   // wheel steps since the last fresh reading
};

// One mouse reading: buttons 1 or 0, movement in pixels, wheel -1, 0 or 1.
struct MouseRecord {
    short left = 0, right = 0, middle = 0;
    short dx = 0, dy = 0, wheel = 0;
};

extern InputState* Input;

unsigned InitInput(bool hidePointer);     // 1, or the code of the last set-up step that failed
void PollKeyboard();                      // samples the keys into keyStates
bool KeyDown(int code);                   // bit 7 of keyStates[code]
bool ReadMouse(MouseRecord& record);      // buttons now, movement computed once a frame
bool AnyMouseButton();                    // a fresh reading has a button down (quick clicks count)
bool KeyCharDown();                       // the keys down produce a new non-zero character
int ScanToChar(int code);                 // the character of a key; 0 when it has none
void ReleaseInput();                      // gives the mouse back, closes devices, frees the state
void InputHandleEvent(const platform::Event& event);  // feeds one key, text or mouse event

// The typed characters a text line reads. Outside a line every keyboard sample (each frame, each
// key command) drops them, as the game has had its look at the keys; so a line starts with what
// was typed since then, and takes every character typed while it is open.
void OpenTypedLine();
int TakeTypedCharacter();                 // the oldest character not yet taken; 0 when none
void CloseTypedLine();                    // KeyChar does not give the Enter that ended the line again

// What the waits compare against: mouse position and buttons, joystick readings.
struct InputActivityMark {
    int mouseX = 0, mouseY = 0, buttons = 0;
    int joystickAxes[10][6] = {};
    int joystickHat[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    unsigned joystickButtons[10] = {};
};
InputActivityMark MarkInputActivity();    // reads the mouse once, clamped as MouseState does
// Any key down, the mouse moved or its buttons changed, or a joystick moved or pressed.
bool InputActivitySince(const InputActivityMark& mark);

// Limits the game's pointer position to the window (written back into the state).
void ClampMousePosition();
// The system pointer in game pixels, wherever the window shows the frame (it may be enlarged).
bool PointerPosition(int* x, int* y);     // false without a window
void WarpPointer(int x, int y);           // to the window pixel showing game pixel (x, y)

}  // namespace kestrel
