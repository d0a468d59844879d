// Line-record files.
//
// A text file held in memory as up to 256 numbered lines (0..255), read and set by number.
// Naming another file, or ending the program, writes a changed file back. Missing lines answer
// "NO_DATA" and an unreadable file "NO_FILE"; errors are recorded (3: file not readable,
// 7: line number out of range) without ending the program.
#pragma once

#include "values/value_string.h"

namespace kestrel {

ValueString GetLineText(const ValueString& file, double index);           // the line, "NO_DATA" or "NO_FILE"
void GetLineNumber(const ValueString& file, double index, double& value);  // the line read as a number
void SetLine(const ValueString& file, double index, const ValueString& text);  // sets a line (at most 1023 bytes)
void SetLine(const ValueString& file, double index, double value);       // sets a line to the number as text

}  // namespace kestrel
