// The input state object: key states sampled once a frame, mouse buttons, and the event
// feed from the platform queue. Keys use the runtime's scan-code numbering.
#pragma once

#include "platform/window.h"

namespace kestrel {

struct InputState {
    unsigned char keyStates[256] = {};    // bit 7 set: the key was down at the last poll
    bool liveDown[256] = {};              // the key is down now, as the events tell
    bool pressedSincePoll[256] = {};      // pressed at some time since the last poll
    unsigned char lastChar = 0;           // memory of the edge-triggered character commands
    int mouseButtons = 0;                 // bit 0 left, bit 1 right, bit 2 middle
    int mouseButtonsPressed = 0;          // buttons pressed since the last AnyMouseButton
    bool newFrame = true;                 // the next mouse reading computes fresh movement
};

extern InputState* Input;

bool InitInput(bool hidePointer);          // creates nothing that can fail here; true
void PollKeyboard();                       // samples the keys into keyStates
bool KeyDown(int code);                    // bit 7 of keyStates[code]
bool KeyCharDown();                        // a new non-zero character is produced by the keys
int ScanToChar(int code);                  // the character of a key; 0 when it has none
bool AnyMouseButton();                     // a button is down or was clicked since last asked
void ReleaseInput();
void InputHandleEvent(const platform::Event& event);  // feeds one key or mouse event

}  // namespace kestrel
