// velmora, the desktop clock and calendar: its build settings and its main routine.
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
