// The month generator shared by velmora and its data tool.
#include "month_cells.h"

namespace velmora {

namespace {

constexpr int kMonths = 12;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// 0 Monday .. 6 Sunday, by Sakamoto's rule: January and February count as months of the year
// before.
int WeekdayOfFirst(int year, int month) {
    static constexpr int kOffsets[kMonths] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = month < 3 ? year - 1 : year;
    const int sundayBased = (y + y / 4 - y / 100 + y / 400 + kOffsets[month - 1] + 1) % kDaysInWeek;
    return (sundayBased + kDaysInWeek - 1) % kDaysInWeek;
}

}  // namespace

std::string MonthCells(int year, int month, int firstWeekday) {
    if (year < kFirstCalendarYear || year > kLastCalendarYear || month < 1 || month > kMonths ||
        firstWeekday < 0 || firstWeekday >= kDaysInWeek)
        return std::string();
    std::string cells;
    const int before = (WeekdayOfFirst(year, month) - firstWeekday + kDaysInWeek) % kDaysInWeek;
    for (int i = 0; i < before; ++i) cells += "0,";
    const int days = DaysInMonth(year, month);
    for (int day = 1; day <= days; ++day) cells += std::to_string(day) + (day < days ? "," : "");
    return cells;
}

}  // namespace velmora
