// DrawClockFace: cuts the clock face out of "iso.bmp" once, then draws it every frame,
// fading it in over 100 frames.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

namespace {

// The face's rectangle from the data file, grabbed with a one-pixel margin into sprite 1.
void GrabFace() {
    LoadBackground("iso.bmp");
    OpenIniFile(TextFile());
    TextArray pieces;
    SplitText(ReadIniValue("vremja", "pos"), pieces, ",");
    double x1 = pieces.At(0).ToNumber(), y1 = pieces.At(1).ToNumber();
    double x2 = pieces.At(2).ToNumber(), y2 = pieces.At(3).ToNumber();
    clockX = x1 - 1;
    clockY = y1 - 1;
    clockWidth = x2 + 1 - clockX;
    clockHeight = y2 + 1 - clockY;
    GrabSprite(1, clockX, clockY, clockWidth + 1, clockHeight + 1);
    ClearScreen();
}

}  // namespace

double DrawClockFace() {
    SetFont(1);
    if (faceLoaded == 0) {
        faceLoaded = 1;
        GrabFace();
    }
    if (faceFade < 1) faceFade += 0.01;
    SetAlphaMode(faceFade + 0.01);
    DrawSprite(1, clockOffsetX + clockX, clockOffsetY + clockY);
    SetAlphaMode(0);
    return 0;
}

}  // namespace velmora
