// A minimal game on the runtime, started by the benchmarks. Its command line says what it does:
//   first-frame  clears the screen, presents one frame, prints the clock reading once that
//                frame is on the screen ("first-frame MS", CLOCK_MONOTONIC) and ends;
//   clear-loop   clears and presents for ever.
#include <chrono>
#include <cstdio>
#include <string>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {640, 480, 0, 60, 0, 0, 0, "bench game"};

namespace {

double MonotonicNowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void GameMain() {
    std::string mode = CommandLine.CStr();
    SetAutoPause(0);
    if (mode == "first-frame") {
        ClearScreen();
        PresentFrame();
        std::printf("first-frame %.3f\n", MonotonicNowMs());
        std::fflush(stdout);
        EndProgram();
    }
    for (;;) {
        ClearScreen();
        PresentFrame();
    }
}

}  // namespace kestrel
