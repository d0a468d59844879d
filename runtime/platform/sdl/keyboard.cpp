// Key characters from SDL's view of the active keyboard layout.
#include "platform/keyboard.h"
#include "platform/code_page.h"
#include "platform/sdl/sdl_c.h"

namespace kestrel::platform {

int KeyCharacter(int scanCode) {
    int sdl = SdlFromScanCode(scanCode);
    if (sdl == SDL_SCANCODE_UNKNOWN || !SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sdl));
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return 13;
    if (key == SDLK_BACKSPACE) return 8;
    // Keys without a character carry SDL's scancode mask, far above any code point.
    if (key < 32 || key == 127 || key > 0x10FFFF) return 0;
    return Cp1252FromCodePoint(static_cast<unsigned>(key));
}

void StartTextEvents() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

}  // namespace kestrel::platform
