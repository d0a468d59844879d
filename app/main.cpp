// velmora, the desktop clock and calendar: its build settings and its main routine.
#include "game_state.h"

namespace kestrel {

const ProjectSettings GameSettings = {
    640,          // screenWidth
    480,          // screenHeight
    0,            // fullscreenAtStart
    60,           // frameRate
    0,            // multisampleSamples
    1,            // hidePointerAtStart
    0,            // debugMode
    "velmora.2",  // title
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
