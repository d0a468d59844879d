// Key/value files.
//
// A sectioned text file ("[section]" lines followed by "key=value" lines, ";" comments) is
// loaded into memory, read and changed by section and key (ASCII case ignored), and written
// back whole when another file is opened or the program ends. Lookups that find nothing
// answer "NO_DATA".
#pragma once

#include "values/value_string.h"

namespace kestrel {

void OpenIniFile(const ValueString& path);                  // saves a changed table, loads path
ValueString ReadIniValue(const ValueString& section, const ValueString& key);  // the value or "NO_DATA"
void WriteIniValue(const ValueString& section, const ValueString& key, const ValueString& value);  // set; empty value removes the key, empty key the section
void SaveIniFile();                                         // writes the table back when changed

}  // namespace kestrel
