// Runtime globals shared by the core files: the singletons and the frame and pause state.
#pragma once

#include <string>

#include "render/renderer_c.h"

namespace kestrel {

extern double FrameNow;            // clock reading at the start of the current frame
extern double FramePrevious;       // clock reading at the start of the previous frame
extern double TimerStart;          // origin of GetTimerMs
extern unsigned char AutoPause;    // pause while the window is inactive
extern unsigned char Paused;       // the frame loop stands still
extern unsigned char EscapeEnabled;  // Escape ends the program

// The folder part of a program path, cut at its last "/" or "\\" (not at the first byte).
std::string ProgramFolder(const std::string& path);

// Applies one window-level event: close requests end the program, focus pauses.
void HandleWindowEvent(int eventType);

// The end-key test of a frame: Escape (when enabled), left Alt + F4 always.
void CheckEndKeys(bool escapeOnly);

}  // namespace kestrel
