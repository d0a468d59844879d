// Platform keyboard: the active layout's characters, typed text and the key event feed.
//
// Characters are Windows-1252 bytes, as all runtime texts are.
#pragma once

#include <string>

#include "platform/window.h"

namespace kestrel::platform {

int KeyCharacter(int scanCode);       // byte of the unshifted key in the active layout; 0 when none
int Cp1252FromCodePoint(unsigned codePoint);  // the code page's byte; 0 when it has none
int Cp1252FromUtf8(const char* text);  // byte of the first character of a UTF-8 text; 0 when none
std::string Cp1252TextFromUtf8(const char* text);  // '?' for characters the code page lacks
void StartTextEvents();               // typed characters arrive as TextInput events
bool PollKeyEvent(Event* event);      // next pending key or text event; other events stay queued

}  // namespace kestrel::platform
