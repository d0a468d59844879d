// DrawSidePanel: the translucent panel along the right edge that holds the clock and the
// calendar, more opaque while the pointer is over it.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

namespace {

// Boxes must be laid out in order from 0 to 3, because each one reads an earlier box's edges or
// centre.
void LayOutBox(int i) {
    if (i == 0) {
        // Box 0 is the whole panel, panelWidth + 20 wide against the right edge; a top of -1 puts
        // its top frame line just off screen.
        panelLeft.At(0) = surfaceWidth - panelWidth - 20;
        panelTop.At(0) = -1;
        panelRight.At(0) = surfaceWidth;
        panelBottom.At(0) = surfaceHeight;
    } else if (i == 1) {
        // Box 1 is the inner column, 10 pixels in, and boxes 2 and 3 are centred on it.
        panelLeft.At(1) = panelLeft.At(0) + 10;
        panelTop.At(1) = panelTop.At(0);
        panelRight.At(1) = panelLeft.At(1) + panelWidth;
        panelBottom.At(1) = panelBottom.At(0);
    } else if (i == 2) {
        panelLeft.At(2) = panelCentreX.At(1) - clockWidth * 0.5;
        panelTop.At(2) = panelTop.At(1) + 10;
        panelRight.At(2) = panelLeft.At(2) + clockWidth;
        panelBottom.At(2) = panelTop.At(2) + clockHeight;
        clockOffsetX = panelLeft.At(2) - clockX;
        clockOffsetY = panelTop.At(2) - clockY;
    } else {
        panelLeft.At(3) = panelCentreX.At(1) - calendarWidth * 0.5;
        panelTop.At(3) = panelBottom.At(2) + 2;
        panelRight.At(3) = panelLeft.At(3) + calendarWidth;
        panelBottom.At(3) = panelTop.At(3) + calendarHeight;
        // The calendar is built at grid coordinates; this offset moves its bounding box to 2
        // pixels below the clock.
        calendarOffsetX = panelLeft.At(3) - calendarLeft;
        calendarOffsetY = panelTop.At(3) - calendarTop;
    }
    // Computed after the branch so that box 1's centre is ready when boxes 2 and 3 read it.
    panelCentreX.At(i) = (panelRight.At(i) - panelLeft.At(i)) * 0.5 + panelLeft.At(i);
    if (i == 0) {
        panelLineRed.At(0) = panelLineGreen.At(0) = panelLineBlue.At(0) = 200;
        panelFillRed.At(0) = 10;
        panelFillGreen.At(0) = 10;
        panelFillBlue.At(0) = 20;
    }
}

void LayOutPanel() {
    panelLaidOut = 1;
    panelCount = 4;
    for (NumberArray* a : {&panelLeft, &panelTop, &panelRight, &panelBottom, &panelCentreX,
                           &panelLineRed, &panelLineGreen, &panelLineBlue, &panelFillRed,
                           &panelFillGreen, &panelFillBlue, &panelAlpha})
        DimNumberArray(*a, panelCount);
    // panelWidth never shrinks. The calendar is 7 × 20 + 6 × 2 = 152 wide; with a 200-wide face,
    // box 0 starts at 640 - 220 = 420 on a 640-wide surface.
    panelWidth = std::fmax(panelWidth, std::fmax(clockWidth, calendarWidth));
    for (int i = 0; i < 4; ++i) LayOutBox(i);
    panelAlpha.At(0) = -0.5;
}

void DrawPanelBox() {
    double l = panelLeft.At(0), t = panelTop.At(0), r = panelRight.At(0), b = panelBottom.At(0);
    // With panelShade 2, the fill runs from 20, 20, 40 at the top to 10, 10, 20 at the bottom.
    double top = PackColour(panelFillRed.At(0) * panelShade, panelFillGreen.At(0) * panelShade,
                            panelFillBlue.At(0) * panelShade);
    double bottom = PackColour(panelFillRed.At(0), panelFillGreen.At(0), panelFillBlue.At(0));
    FillGradientBox(l, t, r, b, top, bottom);
    FrameBox(l, t, r, b, PackColour(panelLineRed.At(0), panelLineGreen.At(0), panelLineBlue.At(0)));
}

}  // namespace

double DrawSidePanel() {
    SetFont(1);
    panelShade = 2;
    if (panelLayoutStale == 1) {
        panelLayoutStale = 0;
        panelLaidOut = 0;
    }
    if (panelLaidOut == 0) LayOutPanel();
    for (int i = 0; i < 4; ++i) {
        if (i == 0) {
            // While the pointer is right of the panel's left edge, alpha falls by 0.01 a frame
            // down to -1; otherwise it climbs back to -0.5.
            if (mouseX > panelLeft.At(0)) {
                if (panelAlpha.At(0) > -1) panelAlpha.At(0) -= 0.01;
            } else if (panelAlpha.At(0) < -0.5) {
                panelAlpha.At(0) += 0.01;
            }
        }
        SetAlphaMode(panelAlpha.At(i));
        // Only box 0 is drawn; the other boxes place the clock and the calendar, which draw
        // themselves.
        if (i == 0) DrawPanelBox();
        SetAlphaMode(0);
    }
    return 0;
}

}  // namespace velmora
