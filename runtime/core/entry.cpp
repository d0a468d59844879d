// The program's entry point: command line, the game's settings, start-up, the game, the end.
#include <cstdio>
#include <string>

#include "core/program.h"
#include "core/runtime_c.h"
#include "platform/system.h"
#include "platform/window.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

// How the program was asked to show its window; "0" in KESTREL_SHOWMODE starts it hidden.
int ShowModeFromEnvironment() {
    std::string mode = platform::EnvironmentValue("KESTREL_SHOWMODE");
    return mode == "0" ? 0 : 1;
}

void TakeProjectSettings() {
    ScreenWidth = GameSettings.screenWidth;
    ScreenHeight = GameSettings.screenHeight;
    FullscreenAtStart = GameSettings.fullscreenAtStart;
    FrameRate = GameSettings.frameRate;
    MultisampleSamples = GameSettings.multisampleSamples;
    HidePointerAtStart = GameSettings.hidePointerAtStart;
    DebugMode = GameSettings.debugMode;
}

}  // namespace

}  // namespace kestrel

int main(int argc, char** argv) {
    using namespace kestrel;
    platform::KeepFreedMemoryForReuse();
    // Quoted where needed, so that the text splits back into the same arguments.
    std::string arguments = QuoteArguments(argc - 1, argv + 1);
    KeepCommandLineText(arguments);
    CommandLine = arguments.c_str();
    TakeProjectSettings();
    SetDebugFlagReader([] { return DebugMode != 0; });
    ValueString line = CommandLine;
    line.Reserve(256);
    RuntimeStartup(line.CStr(), ShowModeFromEnvironment(), GameSettings.title);
    if (!Renderer || !Renderer->OwnsWindow()) {
        std::fprintf(stderr, "Cannot open an OpenGL window: %s\n", platform::WindowError());
        AppendErrorLogLine("No OpenGL window");
        return 1;
    }
    ErrorLine = ErrorCode = CurrentLine = 0;
    GameMain();
    EndProgram();
}
