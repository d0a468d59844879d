// The program's entry point: command line, the game's settings, start-up, the game, the end.
//
// main() stands alone in its own file so that a game may define its own: a static library's
// member is only linked in for a symbol nothing else defines.
#include <cstdio>
#include <string>
#include <vector>

#include "core/lifecycle_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "platform/code_page.h"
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

// The program's arguments as one text in the game's code page; an argument it cannot hold
// keeps its bytes, so that a file named there still opens.
std::string CommandLineInCodePage(int argc, char** argv) {
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) names.push_back(platform::Cp1252NameFromUtf8(argv[i] ? argv[i] : ""));
    std::vector<const char*> pointers;
    for (const std::string& name : names) pointers.push_back(name.c_str());
    return QuoteArguments(static_cast<int>(pointers.size()), pointers.data());
}

}  // namespace

int RunGame(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse();
    LinkRuntimeFloors();
    // Quoted where needed, so that the text splits back into the same arguments.
    std::string arguments = CommandLineInCodePage(argc, argv);
    KeepCommandLineText(arguments);
    Core().commandLine = arguments.c_str();
    Core().settings = GameSettings;
    RuntimeStartup(ShowModeFromEnvironment(), GameSettings.title);
    if (!Renderer || !Renderer->OwnsWindow()) {
        std::fprintf(stderr, "Cannot open an OpenGL window: %s\n", platform::WindowError());
        AppendErrorLogLine("No OpenGL window");
        return 1;
    }
    ErrorLine = ErrorCode = CurrentLine = 0;
    GameMain();
    EndProgram();
}

}  // namespace kestrel
