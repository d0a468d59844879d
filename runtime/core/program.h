// Program entry, start-up and ending.
//
// The runtime's main() calls RunGame, which copies the command line, takes the game's project
// settings, brings the runtime up (window and OpenGL context, clocks, input, fonts, the
// "Loading..." screen) and then runs the game's GameMain. A game that reads its own options
// before the window opens defines main() itself and calls RunGame. There is one way out,
// EndProgram, which releases the runtime in a fixed order and ends the process: exit status 0,
// or after a runtime error a non-zero status (the error code where it fits). The error log
// "ErrorLog.txt" in the temporary directory is the runtime's one diagnostic channel.
#pragma once

#include "base/errors.h"
#include "base/log.h"
#include "values/value_string.h"

namespace kestrel {

// Build settings of a game, defined by the game as `kestrel::GameSettings`.
struct ProjectSettings {
    int screenWidth = 640;          // client width of the window in pixels
    int screenHeight = 480;         // client height in pixels
    int fullscreenAtStart = 0;      // non-zero: full screen during start-up
    int frameRate = 60;             // frame cap in frames per second
    int multisampleSamples = 0;     // samples per pixel; 0 = no multisampling
    int hidePointerAtStart = 1;     // non-zero: pointer hidden, mouse taken exclusively
    int debugMode = 0;              // non-zero: built for the debugger (end report, no auto-pause)
    const char* title = "Kestrel";  // window title
};

extern const ProjectSettings GameSettings;  // defined by the game
void GameMain();                            // defined by the game: its main routine

int RunGame(int argc, char** argv);  // start-up, GameMain, EndProgram; returns 1 only without a window
int RuntimeStartup(int showMode, const char* title);  // always 0

[[noreturn]] void EndProgram();                    // release everything, exit (0 unless an error)
[[noreturn]] void EndAndRun(const ValueString& commandLine);  // shut down, start a program, exit 0
void DebugBreakpoint(double number);              // "BP<hex>" to an attached debugger
void RuntimeShutdown();                           // releases the runtime; at most once

}  // namespace kestrel
