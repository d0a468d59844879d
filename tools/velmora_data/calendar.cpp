// "text.txt": month names, the ready-made calendar cells of ten years and the places of the
// clock's face and hands in the clock sheet. Windows-1252 text, CR LF line ends.
#include <string>

#include "velmora_data.h"

namespace velmora_data {
namespace {

// Item 0 is a placeholder: the program indexes the list by the month number.
const char* const kMonthNames[13] = {"Monate", "Januar", "Februar", "M\xE4rz", "April",
                                     "Mai",    "Juni",   "Juli",    "August",  "September",
                                     "Oktober", "November", "Dezember"};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 0 = Monday .. 6 = Sunday, for the proleptic Gregorian calendar.
int WeekdayOfFirst(int year, int month) {
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = month < 3 ? year - 1 : year;
    const int sundayBased = (y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + 1) % 7;
    return (sundayBased + 6) % 7;
}

std::string RectText(const Rect& r) {
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

}  // namespace

std::string MakeTextFile(int firstYear, const SheetLayout& layout) {
    const std::string eol = "\r\n";
    std::string out = "; velmora: month names, calendars " + std::to_string(firstYear) + "-" +
                      std::to_string(firstYear + 9) + ", clock sheet places" + eol;
    out += "[me]" + eol + "me=";
    for (int m = 0; m < 13; ++m) out += std::string(m ? "," : "") + kMonthNames[m];
    out += eol;
    for (int year = firstYear; year < firstYear + 10; ++year) {
        for (int month = 1; month <= 12; ++month) {
            out += std::string(kMonthNames[month], 3) + "." + std::to_string(year % 10) + "=";
            std::string cells;
            for (int i = 0; i < WeekdayOfFirst(year, month); ++i) cells += "0,";
            for (int day = 1; day <= DaysInMonth(year, month); ++day) cells += std::to_string(day) + ",";
            cells.pop_back();
            out += cells + eol;
        }
    }
    out += "[vremja]" + eol + "pos=" + RectText(layout.face) + eol;
    out += "[strelka]" + eol + "pos=" + RectText(layout.hands[0]) + "," + RectText(layout.hands[1]) +
           "," + RectText(layout.hands[2]) + eol;
    return out;
}

}  // namespace velmora_data
