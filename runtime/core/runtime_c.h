// The core's state in one place: the settings in force, the command line and title, the frame
// clock, and the pause and end-key flags. The floors below never see it: what they need of the
// frame loop reaches them through the frame steps (render/frame_steps_c.h).
#pragma once

#include <string>

#include "core/program.h"
#include "render/renderer_c.h"
#include "values/value_string.h"

namespace kestrel {

struct CoreState {
    ProjectSettings settings;        // copied from GameSettings by the entry point
    ValueString commandLine;         // the command line after the program name, as one text
    ValueString windowTitle;         // the title given to the start-up
    double frameNow = 0;             // clock reading at the start of the current frame
    double framePrevious = 0;        // clock reading at the start of the previous frame
    double timerStart = 0;           // origin of GetTimerMs
    double memoryGivenBackMs = 0;    // clock reading when freed memory last went back
    unsigned char autoPause = 1;     // pause while the window is inactive
    unsigned char paused = 0;        // the frame loop stands still
    unsigned char escapeEnabled = 1; // Escape ends the program
};

CoreState& Core();

// The folder part of a program path, cut at its last "/" or "\\" (not at the first byte).
std::string ProgramFolder(const std::string& path);

// Applies one window-level event: close requests end the program, focus pauses.
void HandleWindowEvent(int eventType);

// The end-key test of a frame: Escape (when enabled), left Alt + F4 always.
void CheckEndKeys(bool escapeOnly);

// Takes every pending window event to the window handling and input.
void DispatchPendingEvents();

}  // namespace kestrel
