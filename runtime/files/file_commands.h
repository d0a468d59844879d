// File channels and whole-file commands.
//
// Eight numbered channels (0..7) each hold an open file. Reads and writes are binary
// (bytes, little-endian unsigned 16- and 32-bit integers, doubles, raw text) or text lines
// ended by "\r\n". A bad channel number is runtime error 7; a read or write that fails or
// transfers fewer bytes than asked is runtime error 3; both end the program. Paths may use
// "/" or "\" as the separator.
#pragma once

#include "values/value_string.h"

namespace kestrel {

double OpenFile(double channel, const ValueString& path, double mode);  // mode 0 writes anew, else reads; 1 or 0
void CloseFile(double channel);                                 // closes the channel's file, if any
void ReadByte(double channel, double& value);                   // 1 byte, 0..255
void ReadWord(double channel, double& value);                   // 2 bytes, unsigned little-endian
void ReadLong(double channel, double& value);                   // 4 bytes, unsigned little-endian
void ReadDouble(double channel, double& value);                 // 8 bytes, an IEEE double
void ReadText(double channel, ValueString& text, double count); // count bytes, cut at the first NUL
void ReadLine(double channel, ValueString& text);               // one line without its CR LF, at most 1024 bytes
void ReadLineNumber(double channel, double& value);             // a line read as a number
void WriteByte(double channel, double value);                   // low byte of the 16-bit integer
void WriteWord(double channel, double value);                   // low 16 bits, little-endian
void WriteLong(double channel, double value);                   // 32 bits, little-endian
void WriteDouble(double channel, double value);                 // the 8 bytes of the double
void WriteText(double channel, const ValueString& text);        // the text's bytes, no terminator
void WriteLine(double channel, const ValueString& text);        // the text and "\r\n"
void WriteLineNumber(double channel, double value);             // the number as text, as a line
double FileSizeOf(const ValueString& path);                     // size in bytes; 0 when it cannot be opened
double FileExists(const ValueString& path);                     // 1 when the file can be opened for reading
void CopyFileContents(const ValueString& source, const ValueString& target);  // target replaced only when whole
void RemoveFile(const ValueString& path);                       // deletes a file
ValueString GetCurrentDir();                                    // current folder with "/" and a trailing "/"
double SetCurrentDir(const ValueString& path);                  // 1 on success, else 0
double ToForwardSlashes(ValueString& text);                     // "\" to "/" in place; the length

}  // namespace kestrel
