// Platform information query: platform name, OpenGL functions, machine id, device kind, local
// time and battery charge, by text key.
#include "system/platform_info.h"

#include <cstring>

#include "platform/sysinfo.h"
#include "render/gl_registry_c.h"
#include "system/platform_info_c.h"
#include "values/conversion.h"

namespace kestrel {

namespace {

constexpr uint32_t kMachineIdStart = 0xFA17ED;   // kept when the machine has no serial
constexpr uint32_t kMachineIdMask = 0x5A1C3E77;

ValueString BatteryText() {
    int percent = platform::BatteryPercent();
    if (percent < 0 || percent > 100) percent = 255;
    return IntegerToText(percent);
}

ValueString MachineId() {
    uint32_t serial = kMachineIdStart;
    if (!platform::MachineSerial(&serial)) serial = kMachineIdStart;
    return MachineIdText(serial);
}

ValueString LocalTimeText() {
    platform::CalendarTime now;
    platform::LocalCalendarTime(&now);
    return CalendarTimeText(now);
}

}  // namespace

ValueString MachineIdText(uint32_t serial) {
    uint32_t value = serial ^ kMachineIdMask;
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    return HexBytes(bytes, 4);
}

ValueString CalendarTimeText(const platform::CalendarTime& time) {
    ValueString text = IntegerToText(time.year);
    text += "-";
    text += IntegerToText(time.month);
    text += "-";
    text += IntegerToText(time.day);
    text += " ";
    text += FormatNumber(2, 0, time.hour);
    text += ":";
    text += FormatNumber(2, 0, time.minute);
    text += ":";
    text += FormatNumber(2, 0, time.second);
    return text;
}

// Answers a key about the machine or the moment; the caller's key is left in upper case.
ValueString GetPlatformInfo(ValueString& key) {
    ValueString asWritten(key);
    key = key.Upper();
    const char* upper = key.CStr();
    if (upper[0] == '\0') return ValueString("LINUX");
    if (std::strncmp(upper, "GLEXT:", 6) == 0)
        return ValueString(GlFunctionAvailable(asWritten.CStr() + 6) ? "1" : "0");
    if (std::strcmp(upper, "ID") == 0) return MachineId();
    if (std::strcmp(upper, "DEVICE") == 0) return ValueString("DESKTOP");
    if (std::strcmp(upper, "TIME") == 0) return LocalTimeText();
    if (std::strcmp(upper, "BATTERY") == 0) return BatteryText();
    return ValueString("NO_DATA");
}

}  // namespace kestrel
