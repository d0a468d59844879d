// Platform keyboard: the active layout's characters, typed text and the key event feed.
//
// Characters are Windows-1252 bytes, as all runtime texts are.
#pragma once

#include <string>

#include "platform/window.h"

namespace kestrel::platform {

int KeyCharacter(int scanCode);       // byte of the unshifted key in the active layout; 0 when none
void StartTextEvents();               // typed characters arrive as TextInput events
bool PollKeyEvent(Event* event);      // next pending key or text event; other events stay queued

}  // namespace kestrel::platform
