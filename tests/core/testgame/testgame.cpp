// A small game for the start-up, frame and ending tests. Its command line picks the behaviour:
//   frames N      present N frames, then return from the game (the runtime ends it)
//   loop          present frames for ever, printing "frame K" now and then
//   noescape      Escape no longer ends the program
//   position L M  SetSourcePosition(M, L) before the loop
//   error C       SetErrorCode(C) and EndProgram at once
//   raise C       RuntimeError(C) at once
//   sound FILE    LoadSound(FILE) into slot 3 and play it; print "sound L C" (load, channel)
//   noautopause   the window no longer pauses when it loses focus
//   waitkey       WaitKey, then print "key done"
//   waitmouse     WaitMouse, then print "mouse done"
//   run FILE      EndAndRun of a command line that creates FILE
//   keys          every frame: "down C" / "up C" when KeyState of a code changes, and
//                 "ks257 V" when KeyState(257) changes
//   chars         every frame: "char C" for each non-zero KeyChar
//   mouse         every frame: "mouse X Y B1 B2" when MouseState changes, "move DX DY" and
//                 "wheel W" when non-zero, "mismatch" when two readings of a frame differ
//   showpointer   ShowPointer(1)
//   setmouse X Y  SetMousePosition(X, Y)
//   scanchar C    print "scanchar C V" with V = ScanToChar(C)
//   inputtext X Y InputText at (X, Y) on a text "ab", then print "text [T]"
//   inputnumber   InputNumber at (10.7, 20), then print "number N"
//   linegate FILE the text entries that follow, once they print "typing", sleep until FILE
//                 exists before reading the line (the game busy inside its frame)
//   framerate N   SetFrameRate(N)
//   swaps         from now on, "swaps N" whenever the count of buffer swaps changes (printed
//                 by a thread of its own, so also while a command such as InputText blocks)
//   pattern       every frame: red all over, white at (0, 0), green at (639, 479), blue at
//                 (320, 240)
// After start-up it prints "timer T", "size W H", "cwd D" and "fullscreen F", one per line.
// Built with TESTGAME_FULLSCREEN it starts in full screen.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "core/input_c.h"
#include "core/runtime_c.h"
#include "kestrel.h"
#include "platform/system.h"
#include "platform/window.h"

namespace kestrel {

#ifdef TESTGAME_FULLSCREEN
constexpr int kFullscreenAtStart = 1;
#else
constexpr int kFullscreenAtStart = 0;
#endif
#ifdef TESTGAME_DEBUG_BUILD
constexpr int kDebugMode = 1;
#else
constexpr int kDebugMode = 0;
#endif

const ProjectSettings GameSettings = {
    .screenWidth = 640,
    .screenHeight = 480,
    .fullscreenAtStart = kFullscreenAtStart,
    .frameRate = 60,
    .hidePointerAtStart = 1,
    .debugMode = kDebugMode,
    .title = "velmora.2",
};

namespace {

bool echoKeys = false, echoChars = false, echoMouse = false, drawPattern = false;
std::string lineGate;
double keyWas[258] = {};
double mouseWas[4] = {-1, -1, -1, -1};

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Lets the tests see frames go by while the game itself blocks; stopped before the program's
// own ending runs.
std::atomic<bool> stopSwapWatch{false};
std::thread* swapWatcher = nullptr;

void StopSwapWatch() {
    stopSwapWatch = true;
    swapWatcher->join();
}

void StartSwapWatch() {
    if (swapWatcher) return;
    swapWatcher = new std::thread([] {
        unsigned long long said = ~0ull;
        while (!stopSwapWatch) {
            unsigned long long now = platform::WindowSwapCount();
            if (now != said) Say("swaps " + std::to_string(now));
            said = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atexit(StopSwapWatch);
}

// Says "typing" and, with a line gate, sleeps without a frame until the gate file exists.
void AnnounceLine() {
    Say("typing");
    constexpr int kGatePollMs = 10, kGateMaxPolls = 3000;
    for (int polls = 0; !lineGate.empty() && polls < kGateMaxPolls; ++polls) {
        if (FILE* gate = std::fopen(lineGate.c_str(), "rb")) {
            std::fclose(gate);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kGatePollMs));
    }
}

void EchoKeys() {
    for (int code = 0; code < 256; ++code) {
        double down = KeyState(code);
        if (down != keyWas[code]) Say((down ? "down " : "up ") + std::to_string(code));
        keyWas[code] = down;
    }
    double alias = KeyState(257);
    if (alias != keyWas[257]) Say("ks257 " + std::to_string(static_cast<int>(alias)));
    keyWas[257] = alias;
}

void EchoMouse() {
    double m[4];
    MouseState(m[0], m[1], m[2], m[3]);
    double dx = MouseAxis(0), dy = MouseAxis(1), wheel = MouseAxis(2);
    double again[4];
    MouseState(again[0], again[1], again[2], again[3]);
    if (MouseAxis(0) != dx || MouseAxis(1) != dy || MouseAxis(2) != wheel) Say("mismatch");
    if (m[0] != mouseWas[0] || m[1] != mouseWas[1] || m[2] != mouseWas[2] || m[3] != mouseWas[3]) {
        char line[128];
        std::snprintf(line, sizeof line, "mouse %g %g %g %g", m[0], m[1], m[2], m[3]);
        Say(line);
        for (int i = 0; i < 4; ++i) mouseWas[i] = m[i];
    }
    if (dx || dy) Say("move " + std::to_string(static_cast<int>(dx)) + " " + std::to_string(static_cast<int>(dy)));
    if (wheel) Say("wheel " + std::to_string(static_cast<int>(wheel)));
}

void DrawPattern() {
    DrawRect(0, 0, 640, 480, 0x0000FF);
    DrawPoint(0, 0, 0xFFFFFF);
    DrawPoint(639, 479, 0x00FF00);
    DrawPoint(320, 240, 0xFF0000);
}

void EchoFrame() {
    if (echoKeys) EchoKeys();
    if (echoChars)
        for (double c = KeyChar(); c; c = 0) Say("char " + std::to_string(static_cast<int>(c)));
    if (echoMouse) EchoMouse();
}

}  // namespace

void GameMain() {
    std::printf("timer %.3f\n", GetTimerMs());
    std::printf("size %d %d\n", Core().settings.screenWidth, Core().settings.screenHeight);
    std::printf("cwd %s\n", platform::CurrentDirectory().c_str());
    std::printf("fullscreen %g\n", IsFullscreen());
    std::fflush(stdout);
    std::istringstream args(Core().commandLine.CStr());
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
        if (word == "keys") echoKeys = true;
        if (word == "chars") echoChars = true;
        if (word == "mouse") echoMouse = true;
        if (word == "pattern") drawPattern = true;
        if (word == "swaps") StartSwapWatch();
        if (word == "showpointer") ShowPointer(1);
        if (word == "setmouse") {
            double x = 0, y = 0;
            args >> x >> y;
            SetMousePosition(x, y);
        }
        if (word == "scanchar") {
            int code = 0;
            args >> code;
            Say("scanchar " + std::to_string(code) + " " + std::to_string(ScanToChar(code)));
        }
        if (word == "inputtext") {
            double x = 0, y = 0;
            args >> x >> y;
            ValueString text("ab");
            AnnounceLine();
            InputText(text, x, y);
            Say(std::string("text [") + text.CStr() + "]");
        }
        if (word == "inputnumber") {
            double number = -1;
            AnnounceLine();
            InputNumber(number, 10.7, 20);
            Say("number " + std::string(NumberToText(number).CStr()));
        }
        if (word == "linegate") args >> lineGate;
        if (word == "framerate") {
            double rate = 60;
            args >> rate;
            SetFrameRate(rate);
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
        if (word == "sound") {
            std::string file;
            args >> file;
            double loaded = LoadSound(ValueString(file.c_str()), 3, 1);
            std::printf("sound %g %g\n", loaded, PlaySound(3, 0, 1));
        }
        if (word == "raise") {
            double code = 0;
            args >> code;
            RuntimeError(code);
        }
    }
    for (long k = 0; frames < 0 || k < frames; ++k) {
        if (drawPattern) DrawPattern();
        PresentFrame();
        EchoFrame();
        if (k % 10 == 0) {
            std::printf("frame %ld\n", k);
            std::fflush(stdout);
        }
    }
}

}  // namespace kestrel
