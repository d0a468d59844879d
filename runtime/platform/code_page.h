// Windows-1252, the runtime's text encoding, and UTF-8, the system's.
//
// One table serves both directions. The five bytes Windows-1252 leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the C1 controls of the same number, so every byte string makes
// the round trip through UTF-8 unchanged. Plain code with no system header: the SDL backend
// and the file readers above the platform layer both use it.
#pragma once

#include <string>
#include <string_view>

namespace kestrel::platform {

int Cp1252FromCodePoint(unsigned codePoint);          // the code page's byte; 0 when it has none
int Cp1252FromUtf8(const char* text);                 // byte of the first character; 0 when none
std::string Cp1252TextFromUtf8(const char* text);     // up to the NUL; null gives ""
std::string Utf8FromCp1252(const char* text);         // up to the NUL; null gives ""

// Whole byte strings, NUL bytes included.
bool IsWellFormedUtf8(std::string_view bytes);        // no stray, overlong or surrogate sequence, nothing past U+10FFFF
std::string Cp1252FromUtf8Bytes(std::string_view utf8);  // '?' for characters the code page lacks and for malformed bytes
std::string Utf8FromCp1252Bytes(std::string_view text);
// A name from the system: Windows-1252 when it is well-formed UTF-8 and the code page holds
// every character; else its bytes unchanged, so that opening the name still finds it.
std::string Cp1252NameFromUtf8(std::string_view utf8);

}  // namespace kestrel::platform
