// The data files of velmora's languages: month names, weekday labels, the first day of the
// week, the first year of the decade held, the ready-made calendar cells of those ten years
// and the places of the clock's face and hands in the clock sheet. Windows-1252 text, CR LF
// line ends.
#include <string>

#include "month_cells.h"
#include "velmora_data.h"

namespace velmora_data {
namespace {

constexpr int kMonday = 0, kSunday = 6;

// Item 0 of the month names is a placeholder: the program indexes the list by the month number.
// Weekday labels run from Monday whatever day the week starts on.
const Language kLanguages[] = {
    {"de",
     {"Monate", "Januar", "Februar", "M\xE4rz", "April", "Mai", "Juni", "Juli", "August", "September",
      "Oktober", "November", "Dezember"},
     {"mo", "di", "mi", "do", "fr", "sa", "so"},
     kMonday},
    {"en",
     {"Months", "January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"},
     {"mo", "tu", "we", "th", "fr", "sa", "su"},
     kSunday},
};

std::string RectText(const Rect& r) {
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

std::string List(const char* const* items, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += std::string(i ? "," : "") + items[i];
    return out;
}

}  // namespace

const Language& DefaultLanguage() { return kLanguages[0]; }

std::span<const Language> Languages() { return kLanguages; }

std::string MakeTextFile(int firstYear, const SheetLayout& layout, const Language& language) {
    const std::string eol = "\r\n";
    std::string out = "; velmora (" + std::string(language.code) + "): month names, calendars " +
                      std::to_string(firstYear) + "-" + std::to_string(firstYear + 9) +
                      ", clock sheet places" + eol;
    out += "[me]" + eol + "me=" + List(language.months, 13) + eol;
    out += "days=" + List(language.weekdays, velmora::kDaysInWeek) + eol;
    out += "firstday=" + std::to_string(language.firstWeekday + 1) + eol;
    out += "decade=" + std::to_string(firstYear) + eol;
    for (int year = firstYear; year < firstYear + 10; ++year) {
        for (int month = 1; month <= 12; ++month) {
            out += std::string(language.months[month], 3) + "." + std::to_string(year % 10) + "=";
            out += velmora::MonthCells(year, month, language.firstWeekday) + eol;
        }
    }
    out += "[vremja]" + eol + "pos=" + RectText(layout.face) + eol;
    out += "[strelka]" + eol + "pos=" + RectText(layout.hands[0]) + "," + RectText(layout.hands[1]) +
           "," + RectText(layout.hands[2]) + eol;
    return out;
}

}  // namespace velmora_data
