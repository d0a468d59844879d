// DrawCalendar: the current month as a grid of cells from the data file (or made here for a
// year outside the decade the file holds), its weeks starting on the day the file names, built on the first call and again while the clock reads
// 00:00:00, drawn every frame with cells fading in one by one and today's cell framed brighter.
#include <string>

#include "game_state.h"
#include "month_cells.h"

namespace velmora {

using namespace kestrel;

namespace {

// For data files that name neither: German labels, weeks from Monday.
const char* const kWeekdayLabels[kDaysInWeek] = {"mo", "di", "mi", "do", "fr", "sa", "so"};
// Weekday numbers in the Monday-first order of kWeekdayLabels, not columns; ColumnOf turns them
// into columns.
constexpr int kSaturday = 5, kSunday = 6;  // from Monday

// The labels from Monday to Sunday and the first day of the week (1 Monday .. 7 Sunday).
void ReadWeek() {
    double first = ReadIniValue("me", "firstday").ToNumber();
    // Only a whole number from 1 to 7 is taken, and it is stored 0-based: "7" gives 6 (Sunday),
    // while "0", "8" or "2.5" give 0 (Monday).
    firstWeekday = first >= 1 && first <= kDaysInWeek && std::trunc(first) == first ? first - 1 : 0;
    // The file's labels are kept only when they split into exactly seven; otherwise the array is
    // sized to seven again so the defaults fit at indexes 0 to 6.
    if (SplitText(ReadIniValue("me", "days"), weekdayLabels, ",") == kDaysInWeek) return;
    DimTextArray(weekdayLabels, kDaysInWeek);
    for (int i = 0; i < kDaysInWeek; ++i) weekdayLabels.At(i) = kWeekdayLabels[i];
}

// The column a weekday (0 Monday .. 6 Sunday) stands in.
int ColumnOf(int weekday) { return (weekday - Index(firstWeekday) + kDaysInWeek) % kDaysInWeek; }

double CellNumber(int i) { return cellText.At(i).ToNumber(); }

// Must run after cellCount is set and before any cell is laid out, since each per-cell array is
// indexed 0 to cellCount - 1.
void DimensionCellArrays() {
    for (NumberArray* a : {&cellTextLength, &cellLeft, &cellTop, &cellRight, &cellBottom,
                           &cellOffsetX, &cellOffsetY, &cellCentreX, &cellCentreY, &cellFont,
                           &cellTextWidth, &cellTextHeight, &cellFramed, &cellBorderRed,
                           &cellBorderGreen, &cellBorderBlue, &cellFillRed, &cellFillGreen,
                           &cellFillBlue, &cellFilled, &cellInSaturdayColumn, &cellDelay,
                           &cellDelayCounter, &cellAlpha, &cellDim})
        DimNumberArray(*a, cellCount);
    DimTextArray(cellText, cellCount);
}

void SetCellText(int i, const ValueString& text) {
    cellText.At(i) = text;
    cellTextLength.At(i) = TextLength(cellText.At(i));
}

// Day cells run seven to a row from the grid's home corner.
void LayOutDayCell(int i) {
    SetCellText(i, calendarItems.At(i));
    cellLeft.At(i) = cursorX + gridLeft;
    cellTop.At(i) = cursorY + gridTop;
    cellRight.At(i) = cellLeft.At(i) + cellWidth;
    cellBottom.At(i) = cellTop.At(i) + cellHeight;
    cursorX = cursorX + cellWidth + cellGap;
    // rowEnd is the index of the current row's seventh cell; after it the cursor goes back to
    // column 0, one row down. With 20-pixel cells and a 2-pixel gap, cell 6 stands at x 282 and
    // cell 7 at x 150, y 172.
    rowEnd = rowStart + 6;
    if (rowEnd == i) {
        cursorX = 0;
        rowStart = rowEnd + 1;
        cursorY = cursorY + cellHeight + cellGap;
    }
    // Only cells that compare greater than 0 get a frame, so the "0" padding cells stay unframed.
    if (CompareGreater(cellText.At(i), 0.0) == 1) cellFramed.At(i) = 1;
}

// The weekday labels stand in a row above the first row; the title above them.
void LayOutHeaderCell(int i, int n) {
    // Header cells take cell 0 as their anchor, so the day cells must be laid out first.
    cellLeft.At(i) = headerCursorX + cellLeft.At(0);
    cellTop.At(i) = cellTop.At(0) - cellHeight - cellGap;
    cellRight.At(i) = cellLeft.At(i) + cellWidth;
    cellBottom.At(i) = cellTop.At(i) + cellHeight;
    headerCursorX = headerCursorX + cellWidth + cellGap;
    // Cells n to n+6 hold the weekday labels: column c shows label (c + firstWeekday) % 7, the
    // inverse of ColumnOf. With weeks from Sunday (6), column 0 shows "so".
    if (i < n + 7) SetCellText(i, weekdayLabels.At((i - n + Index(firstWeekday)) % kDaysInWeek));
    // The last cell, first placed like an eighth label, moves to a row above the labels and
    // stretches from cell 0's left edge to cell 6's right edge.
    if (i == n + 7) {
        cellLeft.At(i) = cellLeft.At(0);
        cellTop.At(i) = cellTop.At(i - 1) - cellHeight - cellGap;
        cellRight.At(i) = cellRight.At(6);
        cellBottom.At(i) = cellTop.At(i) + cellHeight;
        SetCellText(i, monthName + " " + ValueString(year));
    }
}

// Grows the bounding box from the inverted start that BuildCalendar sets, so the first cell sets
// all four edges.
void TrackBoundsAndColumns(int i) {
    calendarLeft = std::fmin(calendarLeft, cellLeft.At(i));
    calendarRight = std::fmax(calendarRight, cellRight.At(i));
    calendarTop = std::fmin(calendarTop, cellTop.At(i));
    calendarBottom = std::fmax(calendarBottom, cellBottom.At(i));
    // Cells whose text reads as a non-zero number get a grey fill of 30, which DrawCell brightens
    // toward the top.
    if (CellNumber(i) != 0) cellFillRed.At(i) = cellFillGreen.At(i) = cellFillBlue.At(i) = 30;
    cellAlpha.At(i) = 0;
    cellDim.At(i) = 0;
    // Cell i starts fading 2i frames after the build: cell 10 waits 20 frames.
    cellDelay.At(i) = 2 * i;
    // In the first week a cell's index equals its column, so these read cells 0 to 6. They are
    // reread on every pass, so the values that remain come after those cells exist. Each column
    // region starts one row higher to take in its label.
    const int saturday = ColumnOf(kSaturday), sunday = ColumnOf(kSunday);
    saturdayLeft = cellLeft.At(saturday);
    saturdayTop = cellTop.At(saturday) - cellHeight - cellGap;
    saturdayRight = cellRight.At(saturday);
    saturdayBottom = std::fmax(saturdayBottom, cellBottom.At(i));
    sundayLeft = cellLeft.At(sunday);
    sundayTop = cellTop.At(sunday) - cellHeight - cellGap;
    sundayRight = cellRight.At(sunday);
    sundayBottom = std::fmax(sundayBottom, cellBottom.At(i));
}

// True when the cell lies inside the rectangle, with one pixel of slack on each side. The title
// cell, as wide as all seven columns, fails this test.
bool InsideColumn(int i, double left, double top, double right, double bottom) {
    return cellLeft.At(i) + 1 > left && cellTop.At(i) + 1 > top && right > cellRight.At(i) - 1 &&
           bottom > cellBottom.At(i) - 1;
}

// Runs after the whole layout because it needs the final column regions; Sunday-column text is
// measured again with font 3's metrics.
void MarkWeekendColumns() {
    for (int i = 0; i < Index(cellCount); ++i) {
        if (InsideColumn(i, saturdayLeft, saturdayTop, saturdayRight, saturdayBottom))
            cellInSaturdayColumn.At(i) = 1;
        if (InsideColumn(i, sundayLeft, sundayTop, sundayRight, sundayBottom)) {
            cellFont.At(i) = 3;
            cellTextWidth.At(i) = font3Width * cellTextLength.At(i);
            cellTextHeight.At(i) = font3Height;
        }
    }
}

constexpr double kYearsInDecade = 10;

// The file keys its months by the year's last digit, so it serves only the ten years it names.
bool FileHoldsYear() {
    // With decade 2020 the file holds 2020 to 2029, so 2030 is generated; a fractional decade
    // holds no year.
    return std::trunc(calendarDecade) == calendarDecade && year >= calendarDecade &&
           year < calendarDecade + kYearsInDecade;
}

ValueString MonthCellList() {
    calendarDecade = ReadIniValue("me", "decade").ToNumber();
    if (FileHoldsYear()) return ReadIniValue("me", monthKey);
    const std::string cells = MonthCells(Index(year), Index(month), Index(firstWeekday));
    // A year outside the generator's range gives no cells, which become the single item "NO_DATA".
    return ValueString(cells.empty() ? "NO_DATA" : cells.c_str());
}

void BuildCalendar() {
    calendarBuilt = 1;
    // Makes DrawSidePanel lay itself out again around the new calendar size.
    panelLayoutStale = 1;
    OpenIniFile(TextFile());
    ReadWeek();
    // The file's key is the month name's first three letters, a dot and the year's last digit, as
    // "Jan.4" for January 2024.
    monthKey = MidText(monthName, 0, 3) + "." + MidText(ValueString(year), 3, 1);
    calendarItemCount = SplitText(MonthCellList(), calendarItems, ",");
    // The seven weekday labels and one title follow the day cells.
    cellCount = calendarItemCount + 8;
    DimensionCellArrays();
    calendarRight = 1;
    calendarBottom = 1;
    calendarLeft = surfaceWidth - 1;
    calendarTop = surfaceHeight - 1;
    cursorX = cursorY = rowStart = rowEnd = headerCursorX = 0;
    int n = Index(calendarItemCount);
    for (int i = 0; i < Index(cellCount); ++i) {
        if (i < n)
            LayOutDayCell(i);
        else
            LayOutHeaderCell(i, n);
        cellFont.At(i) = 1;
        cellTextWidth.At(i) = font1Width * cellTextLength.At(i);
        cellTextHeight.At(i) = font1Height;
        TrackBoundsAndColumns(i);
    }
    calendarWidth = calendarRight - calendarLeft;
    calendarHeight = calendarBottom - calendarTop;
    MarkWeekendColumns();
}

void AdvanceFade(int i) {
    // Frames are counted until the cell's delay is reached. After that, alpha falls by 0.1 a frame
    // until it passes -0.8, and cellDim for Saturday-column cells falls until it passes -0.5.
    if (cellDelay.At(i) > cellDelayCounter.At(i)) {
        cellDelayCounter.At(i) += 1;
        return;
    }
    if (cellAlpha.At(i) > -0.8) cellAlpha.At(i) -= 0.1;
    if (cellInSaturdayColumn.At(i) != 0 && cellDim.At(i) > -0.5) cellDim.At(i) -= 0.1;
}

void DrawCell(int i, int n) {
    // The offsets are copied from the side panel's layout every frame, so the calendar follows the
    // panel.
    cellOffsetX.At(i) = calendarOffsetX;
    cellOffsetY.At(i) = calendarOffsetY;
    double l = cellLeft.At(i) + cellOffsetX.At(i), r = cellRight.At(i) + cellOffsetX.At(i);
    double t = cellTop.At(i) + cellOffsetY.At(i), b = cellBottom.At(i) + cellOffsetY.At(i);
    cellCentreX.At(i) = (r - l) * 0.5 + l;
    cellCentreY.At(i) = (b - t) * 0.5 + t;
    AdvanceFade(i);
    // Today's cell gets a border of 250 and every other cell 80.
    double border = CompareEqual(cellText.At(i), day) == 1 ? 250 : 80;
    cellBorderRed.At(i) = cellBorderGreen.At(i) = cellBorderBlue.At(i) = border;
    SetAlphaMode(cellAlpha.At(i) - 0.01);
    // cellFilled is set only at the end of this method. With fillFactor 2.5, a fill of 30 runs
    // from 75 at the top to 30 at the bottom.
    if (cellFilled.At(i) == 1) {
        double top = PackColour(cellFillRed.At(i) * fillFactor, cellFillGreen.At(i) * fillFactor,
                                cellFillBlue.At(i) * fillFactor);
        double bottom = PackColour(cellFillRed.At(i), cellFillGreen.At(i), cellFillBlue.At(i));
        FillGradientBox(l, t, r, b, top, bottom);
    }
    if (cellFramed.At(i) == 1) FrameBox(l, t, r, b, PackColour(border, border, border));
    SetAlphaMode(0);
    // cellDim is subtracted only for the text, so Saturday-column text gets a different alpha from
    // its box.
    SetAlphaMode(cellAlpha.At(i) - 0.01 - cellDim.At(i));
    SetFont(cellFont.At(i));
    if (CompareNotEqual(cellText.At(i), "0") == 1) {
        double y = cellCentreY.At(i) + 1 - cellTextHeight.At(i) * 0.5;
        // Text is centred on the cell, and text longer than one character is nudged one pixel
        // right. With a font width of 8, "12" starts at the centre + 1 - 8.
        double x = cellTextLength.At(i) > 1 ? cellCentreX.At(i) + 1 - cellTextWidth.At(i) * 0.5
                                            : cellCentreX.At(i) - cellTextWidth.At(i) * 0.5;
        PrintText(cellText.At(i), x, y);
    }
    SetAlphaMode(0);
    // Only day cells other than padding are ever marked filled; header cells never are.
    if (i < n && CompareNotEqual(cellText.At(i), "0") == 1) cellFilled.At(i) = 1;
}

}  // namespace

double DrawCalendar() {
    SetFont(1);
    // Every frame during second 00:00:00 rebuilds the calendar, which also restarts the fade.
    // UpdateClockTime must have run earlier in the frame.
    if (hours == 0 && minutes == 0 && seconds == 0) calendarBuilt = 0;
    if (calendarBuilt == 0) {
        cellWidth = 20;
        cellHeight = 20;
        cellGap = 2;
        gridLeft = 150;
        gridTop = 150;
        fillFactor = 2.5;
        BuildCalendar();
    }
    int n = Index(calendarItemCount);
    for (int i = 0; i < Index(cellCount); ++i) DrawCell(i, n);
    // GameMain draws the side panel only once this is set, so the panel appears from the next
    // frame on.
    calendarLaidOut = 1;
    return 0;
}

}  // namespace velmora
