// velmora's per-frame routines driven in-process: the month generator, hand angles and their
// start-up locking, the calendar layout, its source of cells and its midnight rebuild, the side
// panel layout and opacity, the month names.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/runtime_c.h"
#include "game_state.h"
#include "month_cells.h"
#include "gfx2d/render_state.h"
#include "support/process.h"

namespace velmora {
namespace {

using kestrel::test::TempDir;

// A month's cell list: `zeros` cells "0", then the days 1 to `days`.
std::string Cells(int zeros, int days) {
    std::string list;
    // Each item gets a comma before it except the first, so Cells(2, 3) traces to "0,0,1,2,3":
    // indices 0 and 1 are below zeros and read 0, and indices 2 to 4 read i - 2 + 1.
    for (int i = 0; i < zeros + days; ++i)
        list += (i ? "," : "") + std::to_string(i < zeros ? 0 : i - zeros + 1);
    return list;
}

// The month generator against the C library's calendar, in years each leap rule decides.
TEST(MonthCells, AgreeWithTheSystemCalendar) {
    // The years cover each leap rule: 1600, 2000 and 2400 divide by 400 and leap; 1700, 1900 and
    // 2100 divide by 100 only and do not; 2024 leaps and 2023 does not. 1583 and 9999 are the ends
    // of the accepted range.
    for (int y : {1583, 1600, 1700, 1900, 2000, 2023, 2024, 2100, 2400, 9999}) {
        for (int m = 1; m <= 12; ++m) {
            std::tm first = {};
            first.tm_year = y - 1900;
            first.tm_mon = m - 1;
            first.tm_mday = 1;
            std::tm last = first;
            last.tm_mon = m;
            last.tm_mday = 0;  // the day before the next month's first
            // timegm normalises both structs in place: it fills tm_wday, and it turns last's day 0
            // into the previous month's last day, so February 2024 yields tm_mday 29. The asserts
            // stop the loop before it reads fields that were never normalised.
            ASSERT_NE(timegm(&first), time_t(-1));
            ASSERT_NE(timegm(&last), time_t(-1));
            // By default weeks start on Monday, so the leading zeros are (tm_wday + 6) % 7. A
            // Sunday first gives 6 and a Monday gives 0. December 2026 starts on a Tuesday
            // (tm_wday 2), which gives 1.
            EXPECT_EQ(MonthCells(y, m), Cells((first.tm_wday + 6) % 7, last.tm_mday)) << y << "-" << m;
            // With 6 as the third argument, the leading zeros equal tm_wday itself, so the weeks
            // run from Sunday.
            EXPECT_EQ(MonthCells(y, m, 6), Cells(first.tm_wday, last.tm_mday)) << y << "-" << m << ", weeks from Sunday";
        }
    }
    // Years before 1583 or after 9999, negative years, and months 0 and 13 all yield an empty
    // list.
    const int outside[][2] = {{1582, 12}, {10000, 1}, {2026, 0}, {2026, 13}, {-4, 1}};
    for (const auto& date : outside)
        EXPECT_EQ(MonthCells(date[0], date[1]), "") << date[0] << "-" << date[1];
    for (int firstWeekday : {-1, 7}) EXPECT_EQ(MonthCells(2026, 12, firstWeekday), "") << firstWeekday;
}

// Hand angles need no window: the routine only computes.
class HandAngles : public ::testing::Test {
protected:
    // Each test builds a new fixture, so this clearing runs once per test. The loop below calls
    // SetUp again so that every case starts as if no angles had been loaded.
    void SetUp() override { handAnglesLoaded = 0; }
    void At(double h, double m, double s) {
        hours = h;
        minutes = m;
        seconds = s;
    }
};

TEST_F(HandAngles, TrueAnglesOfTheTime) {
    // Row 0 of handAngle holds the true angles in the order second, minute, hour. For 9:05:07 the
    // second is 7 * 6 = 42 and the minute is 5 * 6 = 30, with no share from the seconds. The hour
    // is 9 * 30 + 30 / 12 - 1 = 271.5.
    const struct {
        double h, m, s, second, minute, hour;
    } cases[] = {
        {3, 0, 0, 0, 0, 90},          // no minute share while the minute angle is 0
        {3, 30, 0, 0, 180, 104},      // 180 / 12 + 90 - 1
        {15, 0, 0, 0, 0, 450},        // hours are not reduced to twelve
        {9, 5, 7, 42, 30, 271.5},
    };
    for (const auto& c : cases) {
        SetUp();
        At(c.h, c.m, c.s);
        UpdateHandAngles();
        EXPECT_DOUBLE_EQ(handAngle.At(0, 0), c.second) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_DOUBLE_EQ(handAngle.At(0, 1), c.minute) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_DOUBLE_EQ(handAngle.At(0, 2), c.hour) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_EQ(handsReady, 1);
    }
}

TEST_F(HandAngles, DisplayedHandsSpinUntilTheyMeetTheTimeThenFollowIt) {
    At(0, 0, 0);  // every true angle stays 0: each hand meets its tip on the third frame
    for (int frame = 1; frame <= 2; ++frame) UpdateHandAngles();
    EXPECT_EQ(handLocked.At(1, 0), 0);
    EXPECT_DOUBLE_EQ(handAngle.At(1, 0), 4);     // 2 degrees a frame
    EXPECT_DOUBLE_EQ(handAngle.At(1, 1), 3.5);   // 1.75
    EXPECT_DOUBLE_EQ(handAngle.At(1, 2), 3);     // 1.5
    // Row 1 holds the displayed hands. The third frame brings the second hand to 6, and
    // handLocked.At(1, 0) flips to 1 on that frame.
    UpdateHandAngles();
    EXPECT_EQ(handLocked.At(1, 0), 1);
    EXPECT_DOUBLE_EQ(handAngle.At(1, 0), 6) << "keeps turning on the frame it locks";
    UpdateHandAngles();
    EXPECT_DOUBLE_EQ(handAngle.At(1, 0), 0) << "follows the true angle from then on";
}

TEST_F(HandAngles, AFarHandKeepsSpinningUntilItArrives) {
    At(6, 0, 30);  // the second hand's true angle is 180
    int frames = 0;
    do {
        UpdateHandAngles();
        // The bound turns a hand that never locks into a failure instead of an endless loop.
        ASSERT_LT(++frames, 400);
    } while (handLocked.At(1, 0) == 0);
    // The second hand turns 2 degrees a frame, so reaching 180 takes about 90 frames. More than 80
    // frames rules out an early lock, and the tolerance of 6 matches the overshoot seen in the
    // previous test.
    EXPECT_NEAR(handAngle.At(1, 0), 180, 6);
    EXPECT_GT(frames, 80);
}

// Routines that draw need a window, "text.txt" in the current folder and fonts in place.
class DrawingRoutines : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kestrel::test::HaveDisplay()) GTEST_SKIP() << "needs an X display";
        // getcwd with a null buffer allocates the path, which TearDown releases with free.
        oldCwd = getcwd(nullptr, 0);
        // The routines open "text.txt" by a relative name, so the test moves into the temporary
        // folder.
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        renderer = new kestrel::OpenGLDurudozi();
        kestrel::Renderer = renderer;
        ASSERT_TRUE(renderer->CreateGLWindow(640, 480, 0, 60, 0));
        surfaceWidth = 640;
        surfaceHeight = 480;
        // Fixed font sizes keep the expected layout coordinates reproducible.
        font1Width = font3Width = 8;
        font1Height = font3Height = 13;
        calendarBuilt = 0;
        calendarOffsetX = calendarOffsetY = 0;
        panelLaidOut = 0;
        panelWidth = 0;
        // Noon keeps the clock away from 0:00:00, which would rebuild the calendar on every frame.
        hours = 12;
        minutes = seconds = 0;
    }
    void TearDown() override {
        // TearDown also runs after SetUp skips. In that case renderer and oldCwd are still null,
        // so the delete does nothing and the chdir back is not tried.
        delete renderer;
        kestrel::Renderer = nullptr;
        if (oldCwd) {
            EXPECT_EQ(chdir(oldCwd), 0);
            free(oldCwd);
        }
    }
    // A data file for the 2020s with one month in it.
    void WriteMonth(const std::string& key, const std::string& cells,
                    const std::string& decadeLine = "decade=2020\r\n") {
        // Item 0 of the "me" list is unused, and items 1 and 2 are month names. The file is
        // reopened after each write so the routines read the new contents.
        kestrel::test::WriteFile(dir.File("text.txt"), "[me]\r\nme=x,Januar,Dezember\r\n" +
                                                           decadeLine + key + "=" + cells + "\r\n");
        kestrel::OpenIniFile("text.txt");
    }

    TempDir dir;
    char* oldCwd = nullptr;
    kestrel::OpenGLDurudozi* renderer = nullptr;
};

TEST_F(DrawingRoutines, CalendarOfThirtyFiveCellsLaysOutFiveRows) {
    monthName = "Dezember";
    month = 12;
    year = 2026;
    day = 12;
    // One leading "0" and 34 days make 35 items, which fill five rows of seven.
    WriteMonth("Dez.6", Cells(1, 34));
    DrawCalendar();
    EXPECT_EQ(monthKey.CStr(), std::string("Dez.6"));
    EXPECT_EQ(calendarItemCount, 35);
    // The 43 cells are the 35 items, seven weekday labels at 35 to 41 and the title at 42. Cell 7
    // starts the second row.
    EXPECT_EQ(cellCount, 43);
    EXPECT_EQ(cellLeft.At(7), 150);
    EXPECT_EQ(cellTop.At(7), 172);
    EXPECT_EQ(cellTop.At(35), 128) << "labels row";
    EXPECT_EQ(cellTop.At(42), 106) << "title";
    EXPECT_EQ(std::string(cellText.At(42).CStr()), "Dezember 2026");
    EXPECT_EQ(calendarLeft, 150);
    EXPECT_EQ(calendarRight, 302);
    EXPECT_EQ(calendarTop, 106);
    EXPECT_EQ(calendarBottom, 258);
    EXPECT_EQ(calendarWidth, 152);
    EXPECT_EQ(calendarHeight, 152);
    EXPECT_EQ(calendarLaidOut, 1);
    EXPECT_EQ(panelLayoutStale, 1);
    // Today's cell is framed brighter; "0" cells are never framed.
    EXPECT_EQ(cellBorderRed.At(12), 250);
    EXPECT_EQ(cellBorderRed.At(11), 80);
    EXPECT_EQ(cellFramed.At(0), 0);
    EXPECT_EQ(cellFramed.At(1), 1);
    // Saturday and Sunday columns with their labels; the Sunday font is font 3.
    EXPECT_EQ(cellInSaturdayColumn.At(5), 1);
    EXPECT_EQ(cellInSaturdayColumn.At(40), 1);
    EXPECT_EQ(cellFont.At(6), 3);
    EXPECT_EQ(cellFont.At(41), 3);
    EXPECT_EQ(cellFont.At(42), 1) << "the title is in neither column";
}

TEST_F(DrawingRoutines, CellsFadeInOneAfterAnother) {
    monthName = "Dezember";
    month = 12;
    year = 2026;
    WriteMonth("Dez.6", Cells(0, 31));
    for (int frame = 0; frame < 12; ++frame) DrawCalendar();
    // Each step adds -0.1, and the literal is what nine such additions give in double arithmetic.
    // The later cells start after staggered delays.
    EXPECT_DOUBLE_EQ(cellAlpha.At(0), -0.8999999999999999) << "settled after nine steps";
    EXPECT_LT(cellAlpha.At(1), 0);
    EXPECT_EQ(cellAlpha.At(6), 0) << "cell 6 waits twelve frames";
    EXPECT_EQ(cellFilled.At(0), 1);
}

TEST_F(DrawingRoutines, MidnightRebuildsTheCalendarEveryFrameOfThatSecond) {
    monthName = "Dezember";
    month = 12;
    year = 2026;
    WriteMonth("Dez.6", Cells(1, 31));
    for (int frame = 0; frame < 5; ++frame) DrawCalendar();
    // The flag is cleared so that the frames at midnight must set it again.
    panelLayoutStale = 0;
    hours = minutes = seconds = 0;
    for (int frame = 0; frame < 5; ++frame) DrawCalendar();
    EXPECT_EQ(panelLayoutStale, 1);
    EXPECT_EQ(cellDelayCounter.At(1), 1) << "the fades restart on every frame";
    EXPECT_DOUBLE_EQ(cellAlpha.At(0), -0.1) << "one fade step after each rebuild";
    seconds = 1;
    DrawCalendar();
    DrawCalendar();
    // Once the second has passed, no rebuild happens, and the delay counter advances normally.
    EXPECT_EQ(cellDelayCounter.At(1), 2);
}

TEST_F(DrawingRoutines, MissingMonthShowsItsNoDataCell) {
    monthName = "Dezember";
    month = 12;
    year = 2026;
    WriteMonth("Jan.6", Cells(3, 31));
    DrawCalendar();
    // The file holds only a January entry, so the December key finds nothing. The calendar then
    // shows a single NO_DATA item and 9 cells: that item, 7 labels and the title.
    EXPECT_EQ(calendarItemCount, 1);
    EXPECT_EQ(std::string(cellText.At(0).CStr()), "NO_DATA");
    EXPECT_EQ(cellCount, 9);
}

// The file's months are keyed by the year's last digit: only the decade it names may use them.
// Its lists here are marked by 99 cells, so they cannot pass for a real month.
TEST_F(DrawingRoutines, TheFileServesTheYearsOfItsDecadeAndOtherYearsAreMadeHere) {
    // The marker list "0,1,...,98" has 99 items.
    const std::string fileMonth = "0," + Cells(0, 98);
    const struct {
        const char* decadeLine;
        double month, year;
        const char* key;
        std::string cells;
    } cases[] = {
        {"decade=2020\r\n", 1, 2020, "Jan.0", fileMonth},
        {"decade=2020\r\n", 12, 2029, "Dez.9", fileMonth},
        {"decade=2020\r\n", 1, 2030, "Jan.0", Cells(1, 31)},    // Tuesday, not 2020's Wednesday
        {"decade=2020\r\n", 12, 2019, "Dez.9", Cells(6, 31)},   // Sunday, not 2029's Saturday
        {"decade=2030\r\n", 1, 2030, "Jan.0", fileMonth},
        {"", 12, 2026, "Dez.6", Cells(1, 31)},                   // the file does not say
        {"decade=2020.5\r\n", 12, 2026, "Dez.6", Cells(1, 31)},
        {"decade=soon\r\n", 12, 2026, "Dez.6", Cells(1, 31)},
        {"", 1, 1583, "Jan.3", Cells(5, 31)},                    // the first Gregorian year
        {"", 12, 9999, "Dez.9", Cells(2, 31)},
        {"", 12, 1582, "Dez.2", "NO_DATA"},                      // before the calendar began
        {"", 13, 2026, "Dez.6", "NO_DATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.decadeLine) + std::to_string(int(c.year)) + "-" +
                     std::to_string(int(c.month)));
        // The first part of the key follows monthName, with Januar giving "Jan." and Dezember
        // giving "Dez.". The last part is the year's last digit, as the expected keys show.
        monthName = c.month == 1 ? "Januar" : "Dezember";
        month = c.month;
        year = c.year;
        // Clearing the flag forces each case to build anew instead of keeping the previous case's
        // calendar.
        calendarBuilt = 0;
        WriteMonth(c.key, fileMonth, c.decadeLine);
        DrawCalendar();
        EXPECT_EQ(std::string(monthKey.CStr()), c.key);
        std::string shown;
        // The items are joined with commas to match the format of Cells.
        for (int i = 0; i < Index(calendarItemCount); ++i)
            shown += (i ? "," : "") + std::string(calendarItems.At(i).CStr());
        EXPECT_EQ(shown, c.cells);
    }
}

TEST_F(DrawingRoutines, SidePanelTakesTheClockAndCalendar) {
    clockX = 9;
    clockY = 19;
    clockWidth = clockHeight = 101;
    calendarLeft = 150;
    calendarTop = 106;
    calendarWidth = calendarHeight = 152;
    mouseX = 0;
    DrawSidePanel();
    // The width is the larger of the clock's 101 and the calendar's 152. The expected numbers
    // trace as follows: 640 - 152 - 20 = 468, and 468 + 10 = 478. The centre 554 is 478 + 76, and
    // the clock spans 554 plus or minus 50.5.
    EXPECT_EQ(panelWidth, 152);
    EXPECT_EQ(panelLeft.At(0), 468);
    EXPECT_EQ(panelRight.At(0), 640);
    EXPECT_EQ(panelTop.At(0), -1);
    EXPECT_EQ(panelBottom.At(0), 480);
    EXPECT_EQ(panelLeft.At(1), 478);
    EXPECT_EQ(panelCentreX.At(1), 554);
    EXPECT_EQ(panelLeft.At(2), 503.5);
    EXPECT_EQ(panelTop.At(2), 9);
    EXPECT_EQ(panelRight.At(2), 604.5);
    EXPECT_EQ(panelBottom.At(2), 110);
    EXPECT_EQ(panelLeft.At(3), 478);
    EXPECT_EQ(panelTop.At(3), 112);
    // The offsets are the shift from each item's own position to its panel slot: 478 - 150 = 328
    // and 112 - 106 = 6.
    EXPECT_EQ(calendarOffsetX, 328);
    EXPECT_EQ(calendarOffsetY, 6);
    EXPECT_EQ(clockOffsetX, 503.5 - 9);
    EXPECT_EQ(clockOffsetY, 9 - 19);
    EXPECT_DOUBLE_EQ(panelAlpha.At(0), -0.5);
}

TEST_F(DrawingRoutines, PanelGrowsOpaqueUnderThePointerAndBack) {
    clockWidth = clockHeight = 101;
    calendarWidth = calendarHeight = 152;
    // x = 600 lies inside the panel, which starts at 468.
    mouseX = 600;
    for (int frame = 0; frame < 60; ++frame) DrawSidePanel();
    // The opacity approaches -1 frame by frame, hence the tolerance. Moving to x = 10, outside the
    // panel, brings it back toward -0.5.
    EXPECT_NEAR(panelAlpha.At(0), -1, 0.011);
    mouseX = 10;
    for (int frame = 0; frame < 60; ++frame) DrawSidePanel();
    EXPECT_NEAR(panelAlpha.At(0), -0.5, 0.011);
    // A later layout (after a calendar build) never makes the panel narrower.
    calendarWidth = 100;
    panelLayoutStale = 1;
    DrawSidePanel();
    EXPECT_EQ(panelWidth, 152);
    EXPECT_DOUBLE_EQ(panelAlpha.At(0), -0.5);
}

TEST_F(DrawingRoutines, MonthNameIsTheItemOfTheCurrentMonth) {
    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    std::string names = "unused";
    // Item m of the list is "Month" followed by m, with the unused item 0 in front.
    for (int m = 1; m <= 12; ++m) names += ",Month" + std::to_string(m);
    kestrel::test::WriteFile(dir.File("text.txt"), "[me]\r\nme=" + names + "\r\n");
    monthNamesLoaded = 0;
    UpdateClockTime();
    EXPECT_EQ(std::string(monthName.CStr()), "Month" + std::to_string(local.tm_mon + 1));
    EXPECT_EQ(year, local.tm_year + 1900);
    EXPECT_GE(hours, 0);
    EXPECT_LT(hours, 24);
}

TEST(MonthNames, AListTooShortForThisMonthEndsTheProgram) {
    if (!kestrel::test::HaveDisplay()) GTEST_SKIP() << "needs an X display";
    // The block runs in a child process. The list stops one item short of the current month, so
    // UpdateClockTime must end the program with code 9 and print "Runtime error 9". The codes 3
    // and 4 mark a failed chdir and a normal return, and neither can pass as 9.
    EXPECT_EXIT(
        {
            TempDir dir;
            if (chdir(dir.path().c_str()) != 0) std::exit(3);
            std::time_t now = std::time(nullptr);
            int month = std::localtime(&now)->tm_mon + 1;
            std::string names = "unused";
            for (int m = 1; m < month; ++m) names += ",m";
            kestrel::test::WriteFile(dir.File("text.txt"), "[me]\r\nme=" + names + "\r\n");
            monthNamesLoaded = 0;
            UpdateClockTime();
            std::exit(4);
        },
        ::testing::ExitedWithCode(9), "Runtime error 9");
}

}  // namespace
}  // namespace velmora
