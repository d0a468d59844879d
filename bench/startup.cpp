// Start-up: the time from starting a process to its first frame on the screen (its first
// completed swap) for a minimal game on the runtime, whose start-up clears the new window and
// shows it, against a plain SDL2 + OpenGL program that opens the same window, clears it and
// swaps once. Each program prints the clock reading after that swap; 20 runs of each,
// alternating, medians compared. The runtime's game goes on to show "Loading..." and its own
// first frame, each after a point of the frame grid: that time is printed too.
// Then where the runtime's time goes: the same start-up steps taken one by one in a fresh
// process of this program (`startup --phases`), medians of 5 runs.
// Last line `startup: ours/sdl = R`, from the first swaps. Run it under a display (xvfb-run -a).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/frame.h"
#include "core/input_c.h"
#include "core/runtime_c.h"
#include "data/data_files_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/render_state.h"
#include "media/sound_c.h"
#include "render/renderer_c.h"

using namespace kestrel;

namespace {

constexpr int kRuns = 20;
constexpr int kPhaseRuns = 5;
constexpr double kChildTimeoutMs = 20000;
constexpr int kWidth = 640, kHeight = 480;

// Milliseconds from starting a program to the clock readings it prints: its first swap and the
// game's own first frame (the same for a program that swaps once); < 0 on failure.
struct Shown {
    double firstSwap = -1, firstFrame = -1;
};

Shown TimeToFirstFrame(const std::vector<std::string>& argv) {
    double start = bench::MonotonicMs();
    bench::Child child(argv);
    Shown shown;
    if (!child.Started()) return shown;
    for (std::string line = child.ReadLine(kChildTimeoutMs); !line.empty() && shown.firstFrame < 0;
         line = child.ReadLine(kChildTimeoutMs)) {
        double at = 0;
        if (std::sscanf(line.c_str(), "first-swap %lf", &at) == 1) shown.firstSwap = at - start;
        if (std::sscanf(line.c_str(), "first-frame %lf", &at) == 1) shown.firstFrame = at - start;
    }
    child.Stop(kChildTimeoutMs);
    if (shown.firstSwap < 0) shown.firstSwap = shown.firstFrame;
    return shown;
}

// The runtime's start-up steps, one by one, each printed as "phase NAME MS".
int Phases(const char* programPath, double spawnedAtMs) {
    double last = spawnedAtMs;
    auto phase = [&last](const char* name) {
        double now = bench::MonotonicMs();
        std::printf("phase %s %.3f\n", name, now - last);
        last = now;
    };
    phase("exec-and-libraries");
    SDL_Init(SDL_INIT_VIDEO);
    phase("video-init");
    Renderer = new OpenGLDurudozi();
    if (!Renderer->CreateGLWindow(kWidth, kHeight, 0, 60, 0)) return 1;
    phase("window-and-context");
    InitInput(false);
    phase("input");
    InitSound();
    phase("sound");
    Renderer->LeaveFullscreen();
    phase("windowed");
    std::string folder = programPath;
    folder = folder.substr(0, folder.rfind('/') + 1);
    SetShoeboxPath(DataShoebox, folder.c_str());
    SetShoeboxPath(ImageShoebox, folder.c_str());
    phase("archives");
    ClearScreen();
    Renderer->SwapAndPace();
    phase("first-swap");
    LoadFont(ValueString(), 0);
    LoadFont("smalfont.bmp", 0);
    phase("fonts");
    PrintText("Loading...", 280, 232);
    PresentFrame();
    phase("loading-screen");
    ClearScreen();
    PresentFrame();
    phase("game-first-frame");
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--phases") return Phases(argv[0], std::atof(argv[2]));
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::vector<double> ours, oursGameFrame, sdl;
    for (int run = 0; run < kRuns; ++run) {
        Shown a = TimeToFirstFrame({MINIMAL_GAME, "first-frame"});
        Shown b = TimeToFirstFrame({SDL_WINDOW_PROGRAM});
        if (a.firstSwap < 0 || a.firstFrame < 0 || b.firstSwap < 0) {
            std::fprintf(stderr, "startup: a program did not report its first frame (run under xvfb-run -a)\n");
            return 1;
        }
        ours.push_back(a.firstSwap);
        oursGameFrame.push_back(a.firstFrame);
        sdl.push_back(b.firstSwap);
    }
    std::map<std::string, std::vector<double>> phases;
    std::vector<std::string> order;
    for (int run = 0; run < kPhaseRuns; ++run) {
        char spawnedAt[32];
        std::snprintf(spawnedAt, sizeof spawnedAt, "%.3f", bench::MonotonicMs());
        bench::Child child({argv[0], "--phases", spawnedAt});
        for (std::string line = child.ReadLine(kChildTimeoutMs); !line.empty(); line = child.ReadLine(kChildTimeoutMs)) {
            char name[64];
            double ms = 0;
            if (std::sscanf(line.c_str(), "phase %63s %lf", name, &ms) != 2) continue;
            if (!phases.count(name)) order.push_back(name);
            phases[name].push_back(ms);
        }
        child.Stop(kChildTimeoutMs);
    }
    double sdlMedian = bench::Median(sdl);
    std::printf("process start to the first frame on the screen (median of %d): ours %.1f ms (min %.1f), "
                "SDL2 + OpenGL %.1f ms (min %.1f)\n",
                kRuns, bench::Median(ours), *std::min_element(ours.begin(), ours.end()), sdlMedian,
                *std::min_element(sdl.begin(), sdl.end()));
    std::printf("where the runtime's start-up goes (median of %d; the last two wait for the frame grid):\n", kPhaseRuns);
    for (const std::string& name : order) std::printf("  %-18s %7.1f ms\n", name.c_str(), bench::Median(phases[name]));
    // After its first swap the runtime shows "Loading..." and the game's first frame, each
    // waiting for the next point of its frame grid (60 a second here); the reference has none.
    double gridWaits = bench::Median(phases["loading-screen"]) + bench::Median(phases["game-first-frame"]) -
                       2 * bench::Median(phases["first-swap"]);
    std::printf("to the game's own first frame: ours %.1f ms, ours/sdl = %.2f (%.2f without the %.1f ms of waits "
                "for the frame grid)\n",
                bench::Median(oursGameFrame), bench::Median(oursGameFrame) / sdlMedian,
                (bench::Median(oursGameFrame) - gridWaits) / sdlMedian, gridWaits);
    std::printf("startup: ours/sdl = %.2f\n", bench::Median(ours) / sdlMedian);
    return 0;
}
