// Internals shared by the file families: finding data files, splitting text into lines, and
// the write-back of the key/value and line-record tables at process exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/whole_file_c.h"
#include "values/value_string.h"

namespace kestrel {

// The native path of a data file (on disk, else unpacked from the image archive); empty if none.
std::string FindDataFile(const char* name);

// The size of an open file in bytes; its read position is kept.
int64_t OpenFileSize(std::FILE* file);

// Lines as the line reader sees them: split at LF, one CR before the LF dropped, a last
// line without LF kept, no empty line after a final LF.
std::vector<std::string_view> SplitLines(std::string_view text);

// Bytes 0..31 are control bytes; trailing ones are dropped from values read back.
bool IsControlByte(char c);
std::string_view TrimTrailingControlBytes(std::string_view text);

// A stored line or key/value item ends at its first line break, so it stays one line on disk.
std::string_view UpToLineBreak(const char* text);

// Registers, once, the process-exit write-back of the key/value table, then the line file.
void EnsureExitWriteBack();

}  // namespace kestrel
