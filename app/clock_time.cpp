// UpdateClockTime: the local date and time into the shared time variables, and the month
// names from "text.txt" on the first call.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

double UpdateClockTime() {
    SetFont(1);
    ValueString key("time");
    timeText = GetPlatformInfo(key);
    SplitText(timeText, timeFields, "- :");
    if (monthNamesLoaded == 0) {
        monthNamesLoaded = 1;
        OpenIniFile("text.txt");
        SplitText(ReadIniValue("me", "me"), monthNames, ",");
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
