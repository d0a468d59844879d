// Other programs: RunProcess starts one from a command line (never through a shell) and may
// wait for its end while the game's window stays alive.
#include <string>
#include <vector>

#include "base/paths_c.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "render/frame_steps_c.h"
#include "system/services.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

constexpr double kEndPollMs = 10;

int WaitForEnd(int process) {
    int exitCode = 0;
    while (!platform::ProgramEnded(process, &exitCode)) {
        KeepWindowAlive();
        platform::SleepFor(kEndPollMs);
    }
    return exitCode;
}

}  // namespace

void KeepWindowAlive() { DispatchWindowEvents(); }

// Starts the program the command line names (split by the Windows rules); with wait not 0,
// waits for its end and gives its exit code (128 + signal when a signal ended it). show is
// not used: the programs' own windows decide. 1 when the program started, else 0.
double RunProcess(const ValueString& commandLine, double wait, double /*show*/, double& exitCode) {
    exitCode = 0;
    std::vector<std::string> arguments = SplitCommandLine(commandLine.CStr());
    if (arguments.empty() || arguments[0].empty()) return 0;
    arguments[0] = NativePath(arguments[0].c_str());
    int process = platform::StartProgram(arguments);
    if (process == platform::kNoProcess) return 0;
    if (wait != 0)
        exitCode = WaitForEnd(process);
    else
        platform::LetProgramRun(process);
    return 1;
}

}  // namespace kestrel
