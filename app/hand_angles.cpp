// UpdateHandAngles: the true hand angles of the time (row 0) and the displayed hands (row 1),
// which spin from 12 o'clock until each meets its true position and then follow it.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

namespace {

void PrepareHandArrays() {
    handRows = 2;
    handColumns = 3;
    for (NumberArray* a : {&handTipX, &handTipY, &handLength, &handAngle, &handTolerance,
                           &handLocked, &handWait})
        DimNumberArray(*a, handRows, handColumns);
    referenceCentreX = 150;
    referenceCentreY = 150;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            handLength.At(i, j) = 100;
            handTolerance.At(i, j) = 4;
        }
}

void UpdateTrueAngle(int j) {
    if (j == 0) handAngle.At(0, 0) = seconds * 6;
    if (j == 1) handAngle.At(0, 1) = minutes * 6;
    if (j == 2) {
        if (handAngle.At(0, 1) != 0)
            handAngle.At(0, 2) = handAngle.At(0, 1) / 12 + hours * 30 - 1;
        else
            handAngle.At(0, 2) = hours * 30;
    }
}

// The displayed hand turns on until its tip comes within the tolerance of the true tip.
void UpdateDisplayedAngle(int j) {
    if (handLocked.At(1, j) != 0) {
        handAngle.At(1, j) = handAngle.At(0, j);
        return;
    }
    if (handWait.At(1, j) < 2) {
        handWait.At(1, j) += 1;
    } else {
        double t = handTolerance.At(1, j);
        if (handTipX.At(1, j) + t > handTipX.At(0, j) - t &&
            handTipY.At(1, j) + t > handTipY.At(0, j) - t &&
            handTipX.At(0, j) + t > handTipX.At(1, j) - t &&
            handTipY.At(0, j) + t > handTipY.At(1, j) - t)
            handLocked.At(1, j) = 1;
    }
    handAngle.At(1, j) = handAngle.At(1, j) + 2 - 0.25 * j;
}

}  // namespace

double UpdateHandAngles() {
    SetFont(1);
    if (handAnglesLoaded == 0) {
        handAnglesLoaded = 1;
        PrepareHandArrays();
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            handTipX.At(i, j) = SinDegrees(handAngle.At(i, j)) * handLength.At(i, j) + referenceCentreX;
            handTipY.At(i, j) = referenceCentreY - CosDegrees(handAngle.At(i, j)) * handLength.At(i, j);
            if (i == 0)
                UpdateTrueAngle(j);
            else
                UpdateDisplayedAngle(j);
        }
    handsReady = 1;
    return 0;
}

}  // namespace velmora
