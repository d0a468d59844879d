// The system cursor and SDL's relative mouse mode.
#include "platform/mouse.h"
#include "platform/sdl/sdl_c.h"

namespace kestrel::platform {

bool MouseSetCaptured(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}

void MouseShowCursor(bool shown) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (shown) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

bool MouseScreenPosition(int* x, int* y) {
    *x = *y = 0;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_GetGlobalMouseState(x, y);
    return true;
}

bool MouseClientPosition(int* x, int* y) {
    *x = *y = 0;
    SDL_Window* window = SdlWindow();
    if (!window || !MouseScreenPosition(x, y)) return false;
    int left = 0, top = 0;
    SDL_GetWindowPosition(window, &left, &top);
    *x -= left;
    *y -= top;
    return true;
}

void MouseWarpClient(int x, int y) {
    if (SDL_Window* window = SdlWindow()) SDL_WarpMouseInWindow(window, x, y);
}

void MouseWarpScreen(int x, int y) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

bool WindowHasInputFocus() {
    SDL_Window* window = SdlWindow();
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace kestrel::platform
