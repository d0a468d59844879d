// velmora's game state: every variable is a global that starts at 0 or empty, as game code
// keeps it. The shared ones link the per-frame routines; the rest belong to one routine each
// and stand here so that tests can look at them.
#pragma once

#include <cmath>
#include <climits>

#include "kestrel.h"

namespace velmora {

using kestrel::NumberArray;
using kestrel::TextArray;
using kestrel::ValueString;

// An array index from a game number: truncated toward zero; NaN and values beyond the int
// range become -1, which the bounds check turns into runtime error 9.
inline int Index(double value) {
    double t = std::trunc(value);
    return t >= 0 && t <= INT_MAX ? static_cast<int>(t) : -1;
}

// Shared between the routines.
extern double surfaceWidth, surfaceHeight;
extern double font1Width, font1Height, font3Width, font3Height;
extern double calendarLaidOut, panelLayoutStale;
extern double mouseX, mouseY, mouseLeft, mouseRight;
extern double hours, minutes, seconds, day, month, year;
extern ValueString monthName;
extern double clockX, clockY, clockWidth, clockHeight, clockOffsetX, clockOffsetY;
extern NumberArray handAngle;  // 2 x 3: row 0 true time, row 1 displayed; seconds, minutes, hours
extern double handsReady;
extern double calendarLeft, calendarTop, calendarRight, calendarBottom;
extern double calendarWidth, calendarHeight, calendarOffsetX, calendarOffsetY;

// The data file in the user's language: "text.<language>.txt" or "text.txt", chosen on the
// first call.
extern ValueString textFile;
const ValueString& TextFile();

// UpdateClockTime.
extern ValueString timeText;
extern TextArray timeFields, monthNames;
extern double monthNamesLoaded;

// DrawClockFace.
extern double faceLoaded, faceFade;

// UpdateHandAngles.
extern NumberArray handTipX, handTipY, handLength, handTolerance, handLocked, handWait;
extern double handRows, handColumns, referenceCentreX, referenceCentreY, handAnglesLoaded;

// DrawClockHands.
extern double handsLoaded, handCount;
extern NumberArray handRectX1, handRectY1, handRectX2, handRectY2;
extern NumberArray handGrabX, handGrabY, handGrabWidth, handGrabHeight, handHalfLength;
extern NumberArray handPivotX, handPivotY, handDrawAngle, handDrawX, handDrawY, handFade;

// DrawCalendar.
extern double calendarBuilt, calendarDecade, firstWeekday;
extern TextArray weekdayLabels;
extern ValueString monthKey;
extern TextArray calendarItems, cellText;
extern double calendarItemCount, cellCount;
extern double cellWidth, cellHeight, cellGap, gridLeft, gridTop, fillFactor;
extern double cursorX, cursorY, rowStart, rowEnd, headerCursorX;
extern double saturdayLeft, saturdayTop, saturdayRight, saturdayBottom;
extern double sundayLeft, sundayTop, sundayRight, sundayBottom;
extern NumberArray cellTextLength, cellLeft, cellTop, cellRight, cellBottom;
extern NumberArray cellOffsetX, cellOffsetY, cellCentreX, cellCentreY, cellFont;
extern NumberArray cellTextWidth, cellTextHeight, cellFramed;
extern NumberArray cellBorderRed, cellBorderGreen, cellBorderBlue;
extern NumberArray cellFillRed, cellFillGreen, cellFillBlue, cellFilled, cellInSaturdayColumn;
extern NumberArray cellDelay, cellDelayCounter, cellAlpha, cellDim;

// DrawSidePanel.
extern double panelLaidOut, panelCount, panelWidth, panelShade;
extern NumberArray panelLeft, panelTop, panelRight, panelBottom, panelCentreX;
extern NumberArray panelLineRed, panelLineGreen, panelLineBlue;
extern NumberArray panelFillRed, panelFillGreen, panelFillBlue, panelAlpha;

// The per-frame routines, in frame order; each returns 0.
double UpdateClockTime();
double DrawSidePanel();
double DrawClockFace();
double UpdateHandAngles();
double DrawClockHands();
double DrawCalendar();
double DrawHelpLegend();

// An untextured box, its top edge coloured `top` and its bottom edge `bottom` (packed colours).
void FillGradientBox(double left, double top, double right, double bottom, double topColour,
                     double bottomColour);
// The four one-pixel edges of a box in a packed colour.
void FrameBox(double left, double top, double right, double bottom, double colour);

// Packs a colour as red + 256 * green + 65536 * blue, each component truncated.
inline double PackColour(double red, double green, double blue) {
    return std::trunc(red) + 256 * std::trunc(green) + 65536 * std::trunc(blue);
}

}  // namespace velmora
