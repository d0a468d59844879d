// The mouse commands: position, buttons, movement and wheel, the pointer's visibility.
//
// The hidden pointer takes the mouse for the window: its relative motion moves the game's own
// position. The shown pointer is the system cursor, whose client position becomes the game's.
// Movement and wheel are computed by the first reading of a frame and repeated to the later
// readings of the same frame. Where the window shows the frame enlarged (full screen,
// KESTREL_SCALE), positions are mapped to and from the game's own pixels.
#include <cmath>

#include "core/input.h"
#include "core/input_c.h"
#include "core/runtime_c.h"
#include "platform/joystick.h"
#include "platform/mouse.h"
#include "render/scaled_frame_c.h"

namespace kestrel {

namespace {

constexpr int kPositionLimit = 1000000000;

int LimitedInt(double value) {
    double t = std::trunc(value);
    if (!(t == t)) return 0;
    return static_cast<int>(std::fmax(-kPositionLimit, std::fmin(kPositionLimit, t)));
}

short Short(int value) { return static_cast<short>(value < -32768 ? -32768 : value > 32767 ? 32767 : value); }

// Where the cursor is held while the pointer is hidden without a captured mouse.
void PinnedPoint(int* x, int* y) {
    *x = (Renderer ? Renderer->screenWidth : 640) / 2;
    *y = (Renderer ? Renderer->screenHeight : 480) / 2;
}

// Movement of the hidden pointer: captured motion, or the cursor's distance from its pin.
void HiddenMovement(int* dx, int* dy) {
    if (Input->mouseCaptured) {
        *dx = Input->motionDx;
        *dy = Input->motionDy;
        return;
    }
    int x = 0, y = 0, px = 0, py = 0;
    PinnedPoint(&px, &py);
    if (!platform::WindowHasInputFocus() || !PointerPosition(&x, &y)) return;
    *dx = x - px;
    *dy = y - py;
    WarpPointer(px, py);
}

// The first reading of a frame: movement and wheel, and the clicks of the frame.
void FreshReading() {
    Input->newFrame = false;
    Input->frameClicks = Input->mouseButtonsPressed;
    Input->mouseButtonsPressed = 0;
    int dx = 0, dy = 0, x = 0, y = 0;
    if (!Input->pointerVisible) {
        HiddenMovement(&dx, &dy);
        Input->mouseX = LimitedInt(static_cast<double>(Input->mouseX) + dx);
        Input->mouseY = LimitedInt(static_cast<double>(Input->mouseY) + dy);
    } else if (PointerPosition(&x, &y)) {
        dx = x - Input->mouseX;
        dy = y - Input->mouseY;
        Input->mouseX = x;
        Input->mouseY = y;
    }
    Input->motionDx = Input->motionDy = 0;
    Input->lastDx = Short(dx);
    Input->lastDy = Short(dy);
    Input->lastWheel = static_cast<short>((Input->wheelSteps > 0) - (Input->wheelSteps < 0));
    Input->wheelSteps = 0;
}

}  // namespace

// Reads buttons and this frame's movement into the record.
bool ReadMouse(MouseRecord& record) {
    if (!Input) return false;
    if (Input->newFrame) FreshReading();
    record.dx = Input->lastDx;
    record.dy = Input->lastDy;
    record.wheel = Input->lastWheel;
    int buttons = Input->mouseButtons | Input->frameClicks;
    record.left = (buttons & 1) != 0;
    record.right = (buttons & 2) != 0;
    record.middle = (buttons & 4) != 0;
    return true;
}

bool PointerPosition(int* x, int* y) {
    if (!platform::MouseClientPosition(x, y)) return false;
    WindowToFrame(*x, *y);
    return true;
}

void WarpPointer(int x, int y) {
    FrameToWindow(x, y);
    platform::MouseWarpClient(x, y);
}

void ClampMousePosition() {
    if (!Input) return;
    if (Renderer && Input->mouseX >= Renderer->screenWidth) Input->mouseX = Renderer->screenWidth - 1;
    if (Renderer && Input->mouseY >= Renderer->screenHeight) Input->mouseY = Renderer->screenHeight - 1;
    if (Input->mouseX < 0) Input->mouseX = 0;
    if (Input->mouseY < 0) Input->mouseY = 0;
}

// Pointer position within the window, and the left and right buttons (1 or 0).
void MouseState(double& x, double& y, double& b1, double& b2) {
    MouseRecord record;
    if (!ReadMouse(record)) {
        x = y = b1 = b2 = 0;
        return;
    }
    ClampMousePosition();
    x = Input->mouseX;
    y = Input->mouseY;
    b1 = record.left ? 1 : 0;
    b2 = record.right ? 1 : 0;
}

// 0 dx, 1 dy, 2 wheel, 3 left, 4 right, 5 middle button; 0 for any other index.
double MouseAxis(double index) {
    MouseRecord record;
    if (!ReadMouse(record)) return 0;
    double i = std::trunc(index);
    if (i == 0) return record.dx;
    if (i == 1) return record.dy;
    if (i == 2) return record.wheel;
    if (i == 3) return record.left;
    if (i == 4) return record.right;
    if (i == 5) return record.middle;
    return 0;
}

// Sets the game's pointer position; the system cursor stays where it is.
void SetMousePosition(double x, double y) {
    if (!Input) return;
    Input->mouseX = LimitedInt(x);
    Input->mouseY = LimitedInt(y);
}

// Shows the system cursor (non-zero) or hides it and takes the mouse for the window (0).
void ShowPointer(double flag) {
    if (!Input) return;
    bool shown = flag != 0;
    if (shown) {
        if (Input->mouseCaptured) platform::MouseSetCaptured(false);
        Input->mouseCaptured = false;
        if (!Input->pointerVisible) WarpPointer(Input->mouseX, Input->mouseY);
        platform::MouseShowCursor(true);
    } else {
        platform::MouseShowCursor(false);
        if (!Input->mouseCaptured) Input->mouseCaptured = platform::MouseSetCaptured(true);
        if (!Input->mouseCaptured && platform::WindowHasInputFocus()) {
            int px = 0, py = 0;
            PinnedPoint(&px, &py);
            WarpPointer(px, py);
        }
    }
    Input->motionDx = Input->motionDy = 0;
    Input->pointerVisible = shown;
}

// Whether a fresh reading has a button down; a click since the last one counts.
bool AnyMouseButton() {
    if (!Input) return false;
    Input->newFrame = true;
    MouseRecord record;
    return ReadMouse(record) && (record.left || record.right || record.middle);
}

InputActivityMark MarkInputActivity() {
    InputActivityMark mark;
    MouseRecord record;
    if (!ReadMouse(record)) return mark;
    ClampMousePosition();
    mark.mouseX = Input->mouseX;
    mark.mouseY = Input->mouseY;
    mark.buttons = record.left | record.right << 1 | record.middle << 2;
    for (int n = 0; n < 10; ++n) {
        platform::JoystickReading reading;
        if (n >= Input->joystickCount || !platform::JoystickRead(n, &reading)) continue;
        for (int a = 0; a < 6; ++a) mark.joystickAxes[n][a] = reading.axes[a];
        mark.joystickHat[n] = reading.hat;
        for (int b = 0; b < 32; ++b)
            if (reading.buttons[b]) mark.joystickButtons[n] |= 1u << b;
    }
    return mark;
}

bool InputActivitySince(const InputActivityMark& mark) {
    if (!Input) return false;
    for (int code = 0; code < 256; ++code)
        if (KeyDown(code)) return true;
    InputActivityMark now = MarkInputActivity();
    if (now.mouseX != mark.mouseX || now.mouseY != mark.mouseY || now.buttons != mark.buttons) return true;
    for (int n = 0; n < 10; ++n) {
        if (now.joystickHat[n] != mark.joystickHat[n] || now.joystickButtons[n] != mark.joystickButtons[n]) return true;
        for (int a = 0; a < 6; ++a)
            if (std::abs(now.joystickAxes[n][a] - mark.joystickAxes[n][a]) > 8192) return true;
    }
    return false;
}

}  // namespace kestrel
