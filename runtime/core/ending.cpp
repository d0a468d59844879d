// Ending the program: the one way out, the shut-down order and the end report.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/input_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "data/data_files_c.h"
#include "media/music.h"
#include "media/sound_c.h"
#include "network/network_lifecycle_c.h"
#include "platform/system.h"
#include "platform/window.h"
#include "scene/scene_c.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

bool shutDown = false;

// A report number: truncated toward zero, printed with "%d" (kept within int range).
std::string ReportNumber(double value) {
    double t = std::trunc(value);
    if (!(t == t)) t = 0;
    if (t > 2147483647.0) t = 2147483647.0;
    if (t < -2147483648.0) t = -2147483648.0;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(t));
    return text;
}

void WriteEndReport() {
    AppendErrorLogLine("-End On Line");
    AppendErrorLogLine(ReportNumber(ErrorCode).c_str());
    AppendErrorLogLine(ReportNumber(ErrorLine - 1).c_str());
    AppendErrorLogLine(ReportNumber(CurrentLine).c_str());
    AppendErrorLogLine(ReportNumber(CurrentMarker).c_str());
}

}  // namespace

// Releases the runtime in this order; every object may be missing. Runs once. The key/value
// and line-record write-backs and the bound libraries follow at exit (LinkRuntimeFloors).
void RuntimeShutdown() {
    if (shutDown) return;
    shutDown = true;
    StopMusic();
    delete Renderer;  // the window, and with it every texture, surface and font (NewRenderer)
    Renderer = nullptr;
    ReleaseInput();
    ReleaseSound();
    ReleaseNetwork();
    ReleaseScene();
    ReleaseShoeboxes();
}

// Releases everything, writes the end report of debug builds and exits: status 0 for a normal
// end, non-zero after a runtime error (see base/errors.h).
void EndProgram() {
    // Reached again from the write-back that runs during exit (a runtime error there), the
    // process is ending already: ExitProcess ends it at once.
    static bool ending = false;
    if (ending) ExitProcess(EndStatus());
    ending = true;
    RuntimeShutdown();
    if (Core().settings.debugMode) WriteEndReport();
    ExitProcess(EndStatus());
}

// Shuts the runtime down, starts another program and exits with code 0 either way.
void EndAndRun(const ValueString& commandLine) {
    RuntimeShutdown();
    platform::StartProcess(commandLine.CStr());
    std::fflush(stdout);
    std::exit(0);
}

// Tells an attached debugger "BP" and the number in hexadecimal; nothing without one.
void DebugBreakpoint(double number) {
    if (!platform::DebuggerAttached()) return;
    platform::WindowSetVisible(false);
    double t = std::trunc(number);
    unsigned value = static_cast<unsigned>(static_cast<int>(t == t && std::fabs(t) < 2147483648.0 ? t : 0));
    std::fprintf(stderr, "BP%x\n", value);
    Core().paused = 0;
    PollKeyboard();
    if (Input) Input->newFrame = true;
}

// The program's end-of-frame window handling: close requests end it, focus pauses it.
void HandleWindowEvent(int eventType) {
    CoreState& core = Core();
    const bool pausing = core.settings.debugMode == 0 && core.autoPause;
    switch (static_cast<platform::EventType>(eventType)) {
        case platform::EventType::CloseRequest: EndProgram();
        case platform::EventType::FocusLost:
            if (pausing) {
                platform::WindowSetTitle(Concat(core.windowTitle, " <pause>").CStr());
                core.paused = 1;
            }
            break;
        case platform::EventType::FocusGained:
            if (pausing) {
                platform::WindowSetTitle(core.windowTitle.CStr());
                core.paused = 0;
            }
            break;
        default: break;
    }
}

}  // namespace kestrel
