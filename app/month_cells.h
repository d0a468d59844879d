// The cells of a month as velmora's calendar lists them: "0" for each weekday before the first
// (weeks start on Monday unless the language says otherwise), then the days 1 to the month's last, separated by ",". The data tool
// writes them into "text.txt"; velmora builds them itself for the years that file does not hold.
// Plain C++, so the data tool links it without the runtime.
#pragma once

#include <string>

namespace velmora {

// The Gregorian calendar's first whole year, and the last year with four digits.
constexpr int kFirstCalendarYear = 1583;
constexpr int kLastCalendarYear = 9999;

constexpr int kDaysInWeek = 7;

// "" outside the years above or months 1..12; firstWeekday: 0 Monday .. 6 Sunday
std::string MonthCells(int year, int month, int firstWeekday = 0);

}  // namespace velmora
