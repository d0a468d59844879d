// Platform information query.
//
// GetPlatformInfo answers a text key, matched case-insensitively, with a text: "" gives the
// platform name "LINUX", "GLEXT:<name>" whether the current OpenGL context offers that function
// ("1" or "0"), "ID" eight hexadecimal digits identifying the machine, "DEVICE" "DESKTOP",
// "TIME" the local date and time as "2026-12-6 20:53: 5", "BATTERY" the battery charge in percent
// (255 when unknown); any other key answers "NO_DATA".
#pragma once

#include "values/value_string.h"

namespace kestrel {

ValueString GetPlatformInfo(ValueString& key);  // answer for the key; the key is left upper-cased

}  // namespace kestrel
