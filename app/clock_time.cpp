// UpdateClockTime: the local date and time into the shared time variables, and the month
// names from the data file on the first call.
#include <cstdio>

#include "game_state.h"

namespace velmora {

using namespace kestrel;

namespace {

constexpr double kMonthCount = 12;

// Without its data file velmora cannot name a month. It says which file it read and where,
// then ends as it always has: with error 9 at the first name it looks up.
void CheckMonthNames(double count) {
    if (count >= kMonthCount) return;
    ValueString line = Concat("velmora: ", GetCurrentDir()) + TextFile() +
                       " is missing or damaged: no month names (section \"me\", key \"me\")";
    std::fprintf(stderr, "%s\n", line.CStr());
    AppendErrorLogLine(line.CStr());
}

}  // namespace

double UpdateClockTime() {
    SetFont(1);
    ValueString key("time");
    timeText = GetPlatformInfo(key);
    SplitText(timeText, timeFields, "- :");
    if (monthNamesLoaded == 0) {
        monthNamesLoaded = 1;
        OpenIniFile(TextFile());
        CheckMonthNames(SplitText(ReadIniValue("me", "me"), monthNames, ","));
    }
    day = timeFields.At(2).ToNumber();
    month = timeFields.At(1).ToNumber();
    monthName = monthNames.At(Index(month));
    year = timeFields.At(0).ToNumber();
    seconds = timeFields.At(5).ToNumber();
    minutes = timeFields.At(4).ToNumber();
    hours = timeFields.At(3).ToNumber();
    return 0;
}

}  // namespace velmora
