// Internals shared by the file families: finding data files, splitting text into lines, text
// encodings of files, and the write-back of the key/value and line-record tables at process exit.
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

// How a text file's bytes stand for the runtime's Windows-1252 text. A well-formed UTF-8 file
// that has a byte above 0x7F or starts with the byte-order mark is UTF-8; any other file is
// read byte for byte, as Windows-1252.
enum class TextEncoding { kBytes, kUtf8, kUtf8WithMark };
TextEncoding DetectTextEncoding(std::string_view fileBytes);
std::string_view FileMark(TextEncoding encoding);             // the bytes the file starts with
std::string_view WithoutMark(std::string_view fileBytes, TextEncoding encoding);
std::string TextFromFile(std::string_view fileBytes, TextEncoding encoding);   // to runtime text
std::string FileFromText(std::string_view text, TextEncoding encoding);        // to the file's bytes
// What a file read byte for byte is written back as: its Windows-1252 text itself, unless those
// bytes would read back as UTF-8; then the text in UTF-8, which reads back as the same text.
std::string BytesThatReadBack(std::string windows1252);

// Registers, once, the process-exit write-back of the key/value table, then the line file.
void EnsureExitWriteBack();

}  // namespace kestrel
