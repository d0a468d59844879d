// Platform keyboard: the active layout's character for a key, and the key state.
#pragma once

namespace kestrel::platform {

int KeyCharacter(int scanCode);   // Windows-1252 byte of the unshifted key; 0 when none

}  // namespace kestrel::platform
