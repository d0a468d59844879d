// DrawClockHands: cuts the hour, minute and second hand out of "iso.bmp" once (sprites 2, 3
// and 4), then draws them every frame rotated about the face's centre, fading them in.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

namespace {

// Needs the face rectangle from DrawClockFace, which GameMain calls first. The "strelka" pos key
// holds four numbers (x1, y1, x2, y2) for each hand.
void GrabHands() {
    LoadBackground("iso.bmp");
    OpenIniFile(TextFile());
    TextArray pieces;
    SplitText(ReadIniValue("strelka", "pos"), pieces, ",");
    handCount = 3;
    for (NumberArray* a : {&handRectX1, &handRectY1, &handRectX2, &handRectY2, &handGrabX,
                           &handGrabY, &handGrabWidth, &handGrabHeight, &handHalfLength,
                           &handPivotX, &handPivotY, &handDrawAngle, &handDrawX, &handDrawY,
                           &handFade})
        DimNumberArray(*a, handCount);
    for (int k = 0; k < 3; ++k) {
        handRectX1.At(k) = pieces.At(4 * k).ToNumber();
        handRectY1.At(k) = pieces.At(4 * k + 1).ToNumber();
        handRectX2.At(k) = pieces.At(4 * k + 2).ToNumber();
        handRectY2.At(k) = pieces.At(4 * k + 3).ToNumber();
        handGrabX.At(k) = handRectX1.At(k) - 1;
        handGrabY.At(k) = handRectY1.At(k) - 1;
        // Leaves a one-pixel margin on each side: x1 20 and x2 99 give a width of 81.
        handGrabWidth.At(k) = handRectX2.At(k) + 1 - (handRectX1.At(k) - 1);
        handGrabHeight.At(k) = handRectY2.At(k) + 1 - (handRectY1.At(k) - 1);
        GrabSprite(k + 2, handGrabX.At(k), handGrabY.At(k), handGrabWidth.At(k) + 1,
                   handGrabHeight.At(k) + 1);
        // The hand lies horizontally in the bitmap, so half the grab width is half its length.
        handHalfLength.At(k) = handGrabWidth.At(k) * 0.5;
        handPivotX.At(k) = clockWidth * 0.5 + clockX - 0.5;
        // Puts the sprite's middle row at the face's centre.
        handPivotY.At(k) = clockHeight * 0.5 + clockY - handGrabHeight.At(k) * 0.5 + 0.5;
    }
    ClearScreen();
}

}  // namespace

double DrawClockHands() {
    SetFont(1);
    if (handsLoaded == 0) {
        handsLoaded = 1;
        GrabHands();
    }
    // Sprite 2 follows the displayed hours column of handAngle, sprite 3 the minutes and sprite 4
    // the seconds.
    for (int k = 0; k < 3; ++k) {
        // At angle 0 the sprite is drawn at the pivot; at angle -90 it is drawn half a length left
        // of and above the pivot.
        handDrawX.At(k) = (handPivotX.At(k) - handHalfLength.At(k)) +
                          SinDegrees(handDrawAngle.At(k) + 90) * handHalfLength.At(k);
        handDrawY.At(k) = handPivotY.At(k) - CosDegrees(handDrawAngle.At(k) + 90) * handHalfLength.At(k);
        // The fade takes 200 frames at 0.005 a frame.
        if (handFade.At(k) < 1) handFade.At(k) += 0.005;
        SetAlphaMode(handFade.At(k) - 0.01);
        DrawSpriteRotated(k + 2, clockOffsetX + handDrawX.At(k), handDrawY.At(k) + clockOffsetY,
                          -handDrawAngle.At(k));
        SetAlphaMode(0);
        // The angle set now is drawn in the next frame.
        if (handsReady == 1) handDrawAngle.At(k) = handAngle.At(1, 2 - k) - 90;
    }
    return 0;
}

}  // namespace velmora
