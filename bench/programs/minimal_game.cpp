// A minimal game on the runtime, started by the benchmarks. Its command line says what it does:
//   first-frame  clears the screen, presents one frame, prints the clock reading of the first
//                swap of the process, the black window of the start-up ("first-swap MS"), and
//                the one once its own frame is on the screen ("first-frame MS"), both
//                CLOCK_MONOTONIC, and ends;
//   clear-loop   clears and presents for ever.
#include <cstdio>
#include <string>

#include "kestrel.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "bench game"};

void GameMain() {
    std::string mode = CommandLineText().CStr();
    SetAutoPause(0);
    if (mode == "first-frame") {
        ClearScreen();
        PresentFrame();
        double shown = platform::MonotonicMs();
        std::printf("first-swap %.3f\nfirst-frame %.3f\n", platform::WindowFirstSwapMs(), shown);
        std::fflush(stdout);
        EndProgram();
    }
    for (;;) {
        ClearScreen();
        PresentFrame();
    }
}

}  // namespace kestrel
