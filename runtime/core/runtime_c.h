// Runtime globals shared by the core files: the singletons and the frame and pause state.
#pragma once

#include <string>

#include "core/renderer.h"

namespace kestrel {

extern OpenGLDurudozi* Renderer;   // the renderer; null before start-up and after the end
extern bool MainWindow;            // the renderer's window exists
extern double FrameNow;            // clock reading at the start of the current frame
extern double FramePrevious;       // clock reading at the start of the previous frame
extern double TimerStart;          // origin of GetTimerMs
extern unsigned char AutoPause;    // pause while the window is inactive
extern unsigned char Paused;       // the frame loop stands still
extern unsigned char EscapeEnabled;  // Escape ends the program
extern int CurrentFont;            // the font slot text is drawn with

// The folder part of a program path, cut at its last "/" or "\\" (not at the first byte).
std::string ProgramFolder(const std::string& path);

// Applies one window-level event: close requests end the program, focus pauses.
void HandleWindowEvent(int eventType);

// The end-key test of a frame: Escape (when enabled), left Alt + F4 always.
void CheckEndKeys(bool escapeOnly);

}  // namespace kestrel
