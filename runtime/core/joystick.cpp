// The joystick commands: devices found at start-up, numbered from 0, with six axes scaled to
// -1 .. 1, the first hat as -1, 0, 1 per direction, buttons, names and force feedback.
// A number without a device reads as all zero.
#include <cmath>

#include "core/input.h"
#include "core/input_c.h"
#include "platform/joystick.h"

namespace kestrel {

namespace {

// The joystick number of a game number; -1 for anything that cannot be one.
int DeviceNumber(double n) {
    double t = std::trunc(n);
    return t >= 0 && t < 1000 ? static_cast<int>(t) : -1;
}

bool ReadJoystick(int n, platform::JoystickReading& reading) {
    if (!Input || n < 0 || n >= Input->joystickCount) return false;
    return platform::JoystickRead(n, &reading);
}

double Axis(double n, int axis) {
    platform::JoystickReading reading;
    if (!ReadJoystick(DeviceNumber(n), reading)) return 0;
    double value = reading.axes[axis] / 32767.0;
    return value > 1 ? 1 : value < -1 ? -1 : value;
}

// The first hat's direction as x and y of -1, 0 or 1; diagonals count for both directions.
void Hat(double n, int* x, int* y) {
    *x = *y = 0;
    platform::JoystickReading reading;
    if (!ReadJoystick(DeviceNumber(n), reading) || reading.hat < 0) return;
    int octant = (reading.hat % 36000 + 2250) / 4500 % 8;  // 0 up, 2 right, 4 down, 6 left
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    *x = dx[octant];
    *y = dy[octant];
}

}  // namespace

// Joysticks found at start-up.
double JoystickCount() { return Input ? Input->joystickCount : 0; }

// The device name of joystick n; empty outside 0 .. count - 1.
ValueString JoystickName(double n) {
    int device = DeviceNumber(n);
    if (!Input || device < 0 || device >= Input->joystickCount) return ValueString();
    return ValueString(platform::JoystickDeviceName(device));
}

// Axis X of joystick n, -1 .. 1.
double JoyX(double n) { return Axis(n, 0); }
// Axis Y of joystick n, -1 .. 1.
double JoyY(double n) { return Axis(n, 1); }
// Axis Z of joystick n, -1 .. 1.
double JoyZ(double n) { return Axis(n, 2); }
// Rotation about X of joystick n, -1 .. 1.
double JoyRotX(double n) { return Axis(n, 3); }
// Rotation about Y of joystick n, -1 .. 1.
double JoyRotY(double n) { return Axis(n, 4); }
// Rotation about Z of joystick n, -1 .. 1.
double JoyRotZ(double n) { return Axis(n, 5); }

// The first hat: 1 right, -1 left, else 0.
double JoyHatX(double n) {
    int x = 0, y = 0;
    Hat(n, &x, &y);
    return x;
}

// The first hat: -1 up, 1 down, else 0.
double JoyHatY(double n) {
    int x = 0, y = 0;
    Hat(n, &x, &y);
    return y;
}

// Joystick 0: x and y as -1, 0 or 1 (a full deflection), the first two buttons (128 pressed).
void JoystickState(double& x, double& y, double& b1, double& b2) {
    platform::JoystickReading reading;
    if (!ReadJoystick(0, reading)) reading = platform::JoystickReading{};
    x = std::trunc(reading.axes[0] / 30000.0);
    y = std::trunc(reading.axes[1] / 30000.0);
    b1 = reading.buttons[0];
    b2 = reading.buttons[1];
}

// Rumbles joystick n with a strength of 0 .. 1 for ms milliseconds, pushing towards a
// direction in degrees where the device can aim; nothing on a device without force feedback.
void JoyForceFeedback(double n, double strength, double direction, double ms) {
    int device = DeviceNumber(n);
    if (!Input || device < 0 || device >= Input->joystickCount) return;
    platform::JoystickRumble(device, strength, direction, ms);
}

}  // namespace kestrel
