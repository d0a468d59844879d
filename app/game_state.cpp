// velmora's game state, all of it global and starting at 0 or empty.
#include "game_state.h"

namespace velmora {

// Set by GameMain from the screen size at start.
double surfaceWidth, surfaceHeight;
double font1Width, font1Height, font3Width, font3Height;
// Flags held as 0 or 1. DrawCalendar sets calendarLaidOut, which lets GameMain draw the panel.
// Each calendar build sets panelLayoutStale, and DrawSidePanel clears it.
double calendarLaidOut, panelLayoutStale;
double mouseX, mouseY, mouseLeft, mouseRight;
// Filled each frame by UpdateClockTime from the local time.
double hours, minutes, seconds, day, month, year;
ValueString monthName;
// The face's grab rectangle comes from DrawClockFace; the offsets set by the side panel move it
// into place.
double clockX, clockY, clockWidth, clockHeight, clockOffsetX, clockOffsetY;
NumberArray handAngle;
// Set by UpdateHandAngles; DrawClockHands takes new angles only once it is 1.
double handsReady;
double calendarLeft, calendarTop, calendarRight, calendarBottom;
double calendarWidth, calendarHeight, calendarOffsetX, calendarOffsetY;

// Empty until TextFile first chooses a file.
ValueString textFile;
ValueString timeText;
TextArray timeFields, monthNames;
// Like the other load flags here, this stays 0 until the routine's first call loads its data, then
// becomes 1.
double monthNamesLoaded;

double faceLoaded, faceFade;

NumberArray handTipX, handTipY, handLength, handTolerance, handLocked, handWait;
double handRows, handColumns, referenceCentreX, referenceCentreY, handAnglesLoaded;

double handsLoaded, handCount;
NumberArray handRectX1, handRectY1, handRectX2, handRectY2;
NumberArray handGrabX, handGrabY, handGrabWidth, handGrabHeight, handHalfLength;
NumberArray handPivotX, handPivotY, handDrawAngle, handDrawX, handDrawY, handFade;

double calendarBuilt, calendarDecade, firstWeekday;
TextArray weekdayLabels;
ValueString monthKey;
TextArray calendarItems, cellText;
double calendarItemCount, cellCount;
double cellWidth, cellHeight, cellGap, gridLeft, gridTop, fillFactor;
double cursorX, cursorY, rowStart, rowEnd, headerCursorX;
double saturdayLeft, saturdayTop, saturdayRight, saturdayBottom;
double sundayLeft, sundayTop, sundayRight, sundayBottom;
NumberArray cellTextLength, cellLeft, cellTop, cellRight, cellBottom;
NumberArray cellOffsetX, cellOffsetY, cellCentreX, cellCentreY, cellFont;
NumberArray cellTextWidth, cellTextHeight, cellFramed;
NumberArray cellBorderRed, cellBorderGreen, cellBorderBlue;
NumberArray cellFillRed, cellFillGreen, cellFillBlue, cellFilled, cellInSaturdayColumn;
NumberArray cellDelay, cellDelayCounter, cellAlpha, cellDim;

// panelLaidOut is reset through panelLayoutStale, so the panel is laid out again after each
// calendar build.
double panelLaidOut, panelCount, panelWidth, panelShade;
NumberArray panelLeft, panelTop, panelRight, panelBottom, panelCentreX;
NumberArray panelLineRed, panelLineGreen, panelLineBlue;
NumberArray panelFillRed, panelFillGreen, panelFillBlue, panelAlpha;

}  // namespace velmora
