// "text.txt": month names, the first year of the decade it holds, the ready-made calendar cells
// of those ten years and the places of the clock's face and hands in the clock sheet.
// Windows-1252 text, CR LF line ends.
#include <string>

#include "month_cells.h"
#include "velmora_data.h"

namespace velmora_data {
namespace {

// Item 0 is a placeholder: the program indexes the list by the month number.
const char* const kMonthNames[13] = {"Monate", "Januar", "Februar", "M\xE4rz", "April",
                                     "Mai",    "Juni",   "Juli",    "August",  "September",
                                     "Oktober", "November", "Dezember"};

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
    out += "decade=" + std::to_string(firstYear) + eol;
    for (int year = firstYear; year < firstYear + 10; ++year) {
        for (int month = 1; month <= 12; ++month) {
            out += std::string(kMonthNames[month], 3) + "." + std::to_string(year % 10) + "=";
            out += velmora::MonthCells(year, month) + eol;
        }
    }
    out += "[vremja]" + eol + "pos=" + RectText(layout.face) + eol;
    out += "[strelka]" + eol + "pos=" + RectText(layout.hands[0]) + "," + RectText(layout.hands[1]) +
           "," + RectText(layout.hands[2]) + eol;
    return out;
}

}  // namespace velmora_data
