// Key characters from SDL's view of the active keyboard layout.
#include "platform/keyboard.h"
#include "platform/sdl/sdl_c.h"

namespace kestrel::platform {

int KeyCharacter(int scanCode) {
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(SdlFromScanCode(scanCode)));
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return 13;
    if (key == SDLK_BACKSPACE) return 8;
    // Keycodes below 256 are Latin-1 code points, which Windows-1252 shares from 0xA0 on.
    if ((key >= 32 && key < 127) || (key >= 0xA0 && key < 256)) return static_cast<int>(key);
    return 0;
}

}  // namespace kestrel::platform
