// Platform mouse: the system cursor, its position, and the captured (relative) mode in which
// the window takes the mouse for itself and reports only movement.
#pragma once

namespace kestrel::platform {

bool MouseSetCaptured(bool on);          // relative mode on or off; false when it cannot be had
void MouseShowCursor(bool shown);        // the arrow cursor over the window, or no cursor
bool MouseClientPosition(int* x, int* y);  // the cursor relative to the client area; false without a window
void MouseWarpClient(int x, int y);      // moves the cursor to a client position
bool WindowHasInputFocus();              // the runtime's window receives keys and mouse

}  // namespace kestrel::platform
