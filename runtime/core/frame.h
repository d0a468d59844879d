// Frame presentation, pacing and waiting.
//
// PresentFrame ends every frame: it dispatches window events, samples the keyboard, ends the
// program on Escape or left Alt + F4, stands still while paused, shows the back buffer on the
// frame-rate grid and prepares the next frame. The grid is fixed: a swap returns no earlier
// than its grid point and missed points are skipped, not made up.
#pragma once

namespace kestrel {

void PresentFrame();                  // ends the frame: events, end keys, pause, swap, pacing
double GetTimerMs();                  // milliseconds since the end of start-up
double GetFrameTime();                // duration of the last frame in ms; 1 when not positive
void SleepMs(double ms);              // sleeps for the whole milliseconds given
void SetFrameRate(double rate);       // frame cap; 0 or less gives a 2 ms period
double IsFullscreen();                // 1 in full-screen mode, else 0
void SetAutoPause(double flag);       // pause while the window is inactive
void SetEscapeEnabled(double flag);   // whether Escape ends the program
void WaitKey();                       // waits for a key press and its release
void WaitMouse();                     // waits for a mouse button press

}  // namespace kestrel
