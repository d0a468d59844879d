// Internals of the platform information query: the time and machine id texts.
#pragma once

#include <cstdint>

#include "platform/sysinfo.h"
#include "values/value_string.h"

namespace kestrel {

ValueString MachineIdText(uint32_t serial);                         // XOR mask, bytes low first, hex
ValueString CalendarTimeText(const platform::CalendarTime& time);  // "2026-1-1  7: 4: 9"

}  // namespace kestrel
