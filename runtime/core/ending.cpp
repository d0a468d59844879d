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
#include "platform/system.h"
#include "platform/window.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

bool shutDown = false;

// Runtime errors anywhere in the runtime end the program the orderly way.
[[maybe_unused]] const bool endRoutineInstalled = (SetProgramEndRoutine(EndProgram), true);

// The libraries bound by name are released at exit; registered as the program starts, this
// runs after the exit hooks that commands register later (the file write-backs).
[[maybe_unused]] const bool libraryReleaseInstalled = std::atexit(ReleaseLoadedLibraries) == 0;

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

// Releases the runtime in its fixed order; every object may be missing. Runs once.
void RuntimeShutdown() {
    if (shutDown) return;
    shutDown = true;
    StopMusic();
    delete Renderer;
    Renderer = nullptr;
    ReleaseInput();
    ReleaseSound();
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
    if (DebugMode) WriteEndReport();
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
    Paused = 0;
    PollKeyboard();
    if (Input) Input->newFrame = true;
}

// The program's end-of-frame window handling: close requests end it, focus pauses it.
void HandleWindowEvent(int eventType) {
    switch (static_cast<platform::EventType>(eventType)) {
        case platform::EventType::CloseRequest: EndProgram();
        case platform::EventType::FocusLost:
            if (DebugMode == 0 && AutoPause) {
                platform::WindowSetTitle(Concat(WindowTitle, " <pause>").CStr());
                Paused = 1;
            }
            break;
        case platform::EventType::FocusGained:
            if (DebugMode == 0 && AutoPause) {
                platform::WindowSetTitle(WindowTitle.CStr());
                Paused = 0;
            }
            break;
        default: break;
    }
}

}  // namespace kestrel
