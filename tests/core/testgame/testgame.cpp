// A small game for the start-up, frame and ending tests. Its command line picks the behaviour:
//   frames N      present N frames, then return from the game (the runtime ends it)
//   loop          present frames for ever, printing "frame K" now and then
//   noescape      Escape no longer ends the program
//   position L M  SetSourcePosition(M, L) before the loop
//   error C       SetErrorCode(C) and EndProgram at once
//   noautopause   the window no longer pauses when it loses focus
//   waitkey       WaitKey, then print "key done"
//   waitmouse     WaitMouse, then print "mouse done"
//   run FILE      EndAndRun of a command line that creates FILE
// After start-up it prints "timer T", "size W H" and "cwd D", one per line.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "kestrel.h"
#include "platform/system.h"

namespace kestrel {

const ProjectSettings GameSettings = {
    640, 480, 0, 60, 0, 1,
#ifdef TESTGAME_DEBUG_BUILD
    1,
#else
    0,
#endif
    "velmora.2",
};

void GameMain() {
    std::printf("timer %.3f\n", GetTimerMs());
    std::printf("size %d %d\n", ScreenWidth, ScreenHeight);
    std::printf("cwd %s\n", platform::CurrentDirectory().c_str());
    std::fflush(stdout);
    std::istringstream args(CommandLine.CStr());
    std::string word;
    long frames = -1;
    while (args >> word) {
        if (word == "frames") args >> frames;
        if (word == "loop") frames = -1;
        if (word == "noescape") SetEscapeEnabled(0);
        if (word == "noautopause") SetAutoPause(0);
        if (word == "waitkey" || word == "waitmouse") {
            std::printf("waiting\n");
            std::fflush(stdout);
            if (word == "waitkey") WaitKey(); else WaitMouse();
            std::printf("%s done\n", word == "waitkey" ? "key" : "mouse");
            std::fflush(stdout);
        }
        if (word == "run") {
            std::string file;
            args >> file;
            EndAndRun(ValueString(("touch " + file).c_str()));
        }
        if (word == "position") {
            double line = 0, marker = 0;
            args >> line >> marker;
            SetSourcePosition(marker, line);
        }
        if (word == "error") {
            double code = 0;
            args >> code;
            SetErrorCode(code);
            EndProgram();
        }
    }
    for (long k = 0; frames < 0 || k < frames; ++k) {
        PresentFrame();
        if (k % 10 == 0) {
            std::printf("frame %ld\n", k);
            std::fflush(stdout);
        }
    }
}

}  // namespace kestrel
