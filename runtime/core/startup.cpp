// Runtime start-up.
//
// main() copies the command line, takes the game's settings, starts the runtime and runs the
// game. The error log starts empty at every run.
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/whole_file_c.h"
#include "core/frame.h"
#include "core/input.h"
#include "core/input_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "data/data_files_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/fonts_c.h"
#include "gfx2d/image_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "media/sound_c.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "platform/window.h"
#include "values/maths.h"

namespace kestrel {

int ScreenWidth = 640;
int ScreenHeight = 480;
int FullscreenAtStart = 0;
int FrameRate = 60;
int MultisampleSamples = 0;
int HidePointerAtStart = 1;
int DebugMode = 0;

ValueString CommandLine;
ValueString WindowTitle;
double FrameNow = 0;
double FramePrevious = 0;
double TimerStart = 0;
unsigned char AutoPause = 1;
unsigned char Paused = 0;
unsigned char EscapeEnabled = 1;

namespace {

constexpr int kShowModeHidden = 0;


void ResetFrameClock() {
    FrameNow = FramePrevious = TimerStart = Renderer->ClockMs();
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

// Brings the runtime up; returns 0 in every case.
int RuntimeStartup(const char* /*commandLine*/, int showMode, const char* title) {
    AutoPause = 1;
    // The old log goes first, so that what this start-up reports (a software renderer) stays.
    ClearErrorLog();
    Renderer = new OpenGLDurudozi();
    if (!Renderer->CreateGLWindow(ScreenWidth, ScreenHeight, 0, FrameRate, MultisampleSamples))
        return 0;
    platform::WindowSetTitle(title);
    WindowTitle = title;
    InitInput(HidePointerAtStart != 0);
    InitSound();
    SeedRandom(static_cast<uint32_t>(static_cast<long long>(Renderer->ClockMs())));
    if (FullscreenAtStart)
        Renderer->EnterFullscreen();
    else
        Renderer->LeaveFullscreen();
    CurrentFont = 0;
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
    LoadFont(ValueString(), 0);
    LoadFont("smalfont.bmp", 0);
    double glyphWidth = 0, glyphHeight = 0;
    GetFontSize(glyphWidth, glyphHeight);
    PrintText("Loading...", (screenWidth - 10 * glyphWidth) * 0.5, (screenHeight - glyphHeight) * 0.5);
    PresentFrame();
    Paused = 0;
    ResetFrameClock();
    if (showMode == kShowModeHidden) Renderer->HideGLWindow();
    ShowPointer(HidePointerAtStart == 0 ? 1 : 0);
    std::puts("Init OK");
    std::fflush(stdout);
    return 0;
}

}  // namespace kestrel
