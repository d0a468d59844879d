// Mouse, keyboard and joystick input, and blocking text entry.
//
// Keys are numbered by PC set-1 scan codes, the 0xE0-extended keys at 128 + code (Escape 1,
// Enter 28, Space 57, cursor up 200). The keyboard is sampled once a frame by PresentFrame
// and again by every key command; a key tapped between two samples still reads as down
// once. The mouse is a position in window pixels with three buttons, movement and wheel;
// while the pointer is hidden the window takes the mouse and its movement moves the game's
// own position. Characters are Windows-1252 bytes in the active keyboard layout; KeyChar
// sees the keys down at each sample, while InputText takes every character typed, in order,
// however fast (one the code page lacks as "?"). Joysticks
// are found once at start-up (at most 10), numbered from 0; a number without a device reads
// as all zero.
#pragma once

#include "core/scan_codes.h"
#include "values/value_string.h"

namespace kestrel {

void MouseState(double& x, double& y, double& b1, double& b2);  // position clamped to the window; buttons 1 or 0
double MouseAxis(double index);          // 0 dx, 1 dy, 2 wheel, 3 left, 4 right, 5 middle; else 0
void SetMousePosition(double x, double y);  // the game's position; the system cursor stays
void ShowPointer(double flag);           // non-zero shows the cursor; 0 hides it and takes the mouse
double KeyState(double code);            // 1 while the key is down (code taken modulo 256)
double KeyChar();                        // the newly typed character; 0 when none or the same again
ValueString KeyCharText();               // KeyChar as a one-character text; empty when none

double JoystickCount();                  // joysticks found at start-up
ValueString JoystickName(double n);      // device name; empty outside 0 .. count - 1
double JoyX(double n);                   // axis X, -1 .. 1
double JoyY(double n);                   // axis Y, -1 .. 1
double JoyZ(double n);                   // axis Z, -1 .. 1
double JoyRotX(double n);                // rotation axis X, -1 .. 1
double JoyRotY(double n);                // rotation axis Y, -1 .. 1
double JoyRotZ(double n);                // rotation axis Z, -1 .. 1
double JoyHatX(double n);                // first hat: 1 right, -1 left, else 0
double JoyHatY(double n);                // first hat: -1 up, 1 down, else 0
void JoystickState(double& x, double& y, double& b1, double& b2);  // joystick 0: -1/0/1 axes, buttons 128 or 0
void JoyForceFeedback(double n, double strength, double direction, double ms);  // rumble 0..1; no-op without force feedback

void InputText(ValueString& text, double x, double y);  // edits the text on screen until Enter
void InputNumber(double& number, double x, double y);   // a typed line as a number; 0 when none

}  // namespace kestrel
