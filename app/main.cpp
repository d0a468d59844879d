// velmora, the desktop clock and calendar: its build settings, its main routine, and its own
// options, answered before a window opens.
#include <cstdio>
#include <cstring>

#include "game_state.h"

namespace kestrel {

const ProjectSettings GameSettings = {
    .screenWidth = 640,
    .screenHeight = 480,
    .frameRate = 60,
    .hidePointerAtStart = 1,
    .title = "velmora.2",
};

// Loads the fonts and the background, then runs one frame per pass for ever.
void GameMain() {
    using namespace velmora;
    SetFrameReuse(1);
    LoadFont("font.1.bmp", 1);
    GetFontSize(font1Width, font1Height);
    SetFont(1);
    LoadFont("font.3.bmp", 3);
    GetFontSize(font3Width, font3Height);
    SetFont(3);
    GetScreenSize(surfaceWidth, surfaceHeight);
    ShowPointer(1);
    LoadSprite("iso.2.bmp", 5);
    for (;;) {
        DrawSpriteStretched(5, 0, 0, surfaceWidth, surfaceHeight);
        UpdateClockTime();
        if (calendarLaidOut == 1) DrawSidePanel();
        DrawClockFace();
        UpdateHandAngles();
        DrawClockHands();
        DrawCalendar();
        DrawHelpLegend();
        PresentFrame();
    }
}

}  // namespace kestrel

namespace {

constexpr const char* kUsage =
    "Usage: velmora [--help | --version]\n"
    "Shows an analogue clock and the month's calendar in a window; Escape ends it.\n"
    "Month and weekday names follow LC_ALL, LC_TIME or LANG (English or German).\n"
    "The data files stand beside the program; the error log is ErrorLog.txt in $TMPDIR or /tmp.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "velmora: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    }
    return kestrel::RunGame(argc, argv);
}
