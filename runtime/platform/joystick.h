// Platform joysticks: attached devices opened in order, their names and readings, rumble,
// and virtual devices (for tests and input emulation).
#pragma once

namespace kestrel::platform {

struct JoystickReading {
    int axes[6] = {};                 // X, Y, Z, rotation X, Y, Z: -32768 .. 32767; 0 when missing
    int hat = -1;                     // first hat: hundredths of degrees clockwise from up; -1 centred
    unsigned char buttons[32] = {};   // 128 pressed, 0 released
};

bool JoysticksStart();                // starts the joystick layer; false when it cannot be had
int JoysticksOpen(int maxCount);      // opens the attached devices in order, at most maxCount
int JoystickOpenCount();              // devices open
const char* JoystickDeviceName(int index);  // Windows-1252 name; "" outside the open devices
bool JoystickRead(int index, JoystickReading* reading);  // false outside the open devices
// Plays rumble of strength 0..1 for ms milliseconds, aimed at a direction in degrees where the
// device can aim; false when the device has no force feedback.
bool JoystickRumble(int index, double strength, double directionDegrees, double ms);
void JoysticksClose();                // closes every open device

struct VirtualJoystickSpec {
    const char* name = "Virtual Joystick";  // UTF-8
    int axes = 6;
    int buttons = 4;
    int hats = 1;
    void (*rumble)(void* user, unsigned low, unsigned high) = nullptr;  // null: no rumble
    void* user = nullptr;
};

// A virtual device attached after the real ones; a handle for the calls below, -1 on failure.
int JoystickAttachVirtual(const VirtualJoystickSpec& spec);
void JoystickSetVirtualAxis(int handle, int axis, int value);
void JoystickSetVirtualButton(int handle, int button, bool down);
void JoystickSetVirtualHat(int handle, int hat, int degreesTimes100);  // -1 centres it
void JoystickDetachVirtual(int handle);

}  // namespace kestrel::platform
