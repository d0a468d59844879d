// Platform system information: the local calendar time, a stable machine serial and the
// battery charge.
#pragma once

#include <cstdint>

namespace kestrel::platform {

struct CalendarTime {
    int year = 0;    // e.g. 2026
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..60 (leap second)
};

bool LocalCalendarTime(CalendarTime* out);  // local time of the current second; false on failure
bool MachineSerial(uint32_t* serial);       // machine id folded to 32 bits, else the root file system's id
bool MachineSerialFromIdFile(const char* path, uint32_t* serial);  // 32 hex digits, XOR of their four words
int BatteryPercent();                       // 0..100; 255 when no battery reports its charge
int BatteryPercentIn(const char* powerSupplyDir);  // the same over a /sys/class/power_supply tree

}  // namespace kestrel::platform
