// Internals shared by the SDL backend files.
#pragma once

#include <SDL.h>

#include <string>

namespace kestrel::platform {

SDL_Window* SdlWindow();              // the runtime's window, or null
bool SdlVideoReady();                 // SDL's video subsystem is up (starts it on first use)
int ScanCodeFromSdl(int sdlScancode); // runtime key number; 0 for keys it does not number
int SdlFromScanCode(int code);        // SDL scancode of a runtime key number

}  // namespace kestrel::platform
