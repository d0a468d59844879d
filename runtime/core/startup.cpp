// Runtime start-up.
//
// main() copies the command line, takes the game's settings, starts the runtime and runs the
// game. The error log starts empty at every run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/whole_file_c.h"
#include "core/frame.h"
#include "core/input.h"
#include "core/input_c.h"
#include "core/lifecycle_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "data/data_files_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/fonts_c.h"
#include "gfx2d/image_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "media/sound_c.h"
#include "network/network_lifecycle_c.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "platform/window.h"
#include "scene/scene_c.h"
#include "values/maths.h"

namespace kestrel {

CoreState& Core() {
    static CoreState* state = new CoreState();
    return *state;
}

namespace {

constexpr int kShowModeHidden = 0;


void ResetFrameClock() {
    CoreState& core = Core();
    core.frameNow = core.framePrevious = core.timerStart = Renderer->ClockMs();
}

// The window's icon: "icon.png" or "icon.bmp" beside the program, when there is one.
void SetIconFromProgramFolder(const std::string& folder) {
    for (const char* name : {"icon.png", "icon.bmp"}) {
        std::string path = folder + "/" + name;
        std::FILE* file = OpenForReading(path);
        if (!file) continue;
        std::fclose(file);
        ImageBuffer image;
        if (ReadImageFile(path.c_str(), kNoColourKey, image))
            platform::WindowSetIcon(image.pixels.get(), image.width, image.height);
        return;
    }
}

}  // namespace

// The folder part of a program path: cut at the last "/" or "\" (from the last character
// back to the second); a path without one is used whole.
std::string ProgramFolder(const std::string& path) {
    for (size_t i = path.size(); i-- > 1;)
        if (path[i] == '/' || path[i] == '\\') return path.substr(0, i);
    return path;
}

// Brings the runtime up, in this order; returns 0 in every case.
int RuntimeStartup(int showMode, const char* title) {
    CoreState& core = Core();
    const ProjectSettings& settings = core.settings;
    core.autoPause = 1;
    // The old log goes first, so that what this start-up reports (a software renderer) stays.
    ClearErrorLog();
    Renderer = NewRenderer();
    if (!Renderer->CreateGLWindow(settings.screenWidth, settings.screenHeight, 0, settings.frameRate,
                                  settings.multisampleSamples))
        return 0;
    platform::WindowSetTitle(title);
    core.windowTitle = title;
    InitInput(settings.hidePointerAtStart != 0);
    InitSound();
    StartNetwork();
    StartScene();
    SeedRandom(static_cast<uint32_t>(static_cast<long long>(Renderer->ClockMs())));
    if (settings.fullscreenAtStart)
        Renderer->EnterFullscreen();
    else
        Renderer->LeaveFullscreen();
    SetFont(0);
    std::string folder = ProgramFolder(platform::ExecutablePath());
    platform::SetCurrentDirectory(folder);
    SetIconFromProgramFolder(folder);
    SetShoeboxPath(DataShoebox, folder.c_str());
    SetShoeboxPath(ImageShoebox, folder.c_str());
    ClearScreen();
    ResetFrameClock();
    Renderer->SwapAndPace();
    ResetRenderState(0, 0, 0, 0);
    double screenWidth = 0, screenHeight = 0;
    GetScreenSize(screenWidth, screenHeight);
    // The built-in font first, so that text works even when the sheet is missing.
    LoadFontSheet(ValueString(), 0, IfMissing::kQuiet);
    LoadFontSheet("smalfont.bmp", 0, IfMissing::kQuiet);
    double glyphWidth = 0, glyphHeight = 0;
    GetFontSize(glyphWidth, glyphHeight);
    PrintText("Loading...", (screenWidth - 10 * glyphWidth) * 0.5, (screenHeight - glyphHeight) * 0.5);
    PresentFrame();
    core.paused = 0;
    ResetFrameClock();
    if (showMode == kShowModeHidden) Renderer->HideGLWindow();
    ShowPointer(settings.hidePointerAtStart == 0 ? 1 : 0);
    std::puts("Init OK");
    std::fflush(stdout);
    return 0;
}

}  // namespace kestrel
