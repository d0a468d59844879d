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

// SDL's own position is fresh while the pointer is over the window; elsewhere only the
// global position (which SDL may have cached) tells where it is.
bool MouseClientPosition(int* x, int* y) {
    *x = *y = 0;
    SDL_Window* window = SdlWindow();
    if (!window) return false;
    if (SDL_GetMouseFocus() == window) {
        SDL_GetMouseState(x, y);
        return true;
    }
    int left = 0, top = 0;
    SDL_GetGlobalMouseState(x, y);
    SDL_GetWindowPosition(window, &left, &top);
    *x -= left;
    *y -= top;
    return true;
}

void MouseWarpClient(int x, int y) {
    if (SDL_Window* window = SdlWindow()) SDL_WarpMouseInWindow(window, x, y);
}

bool WindowHasInputFocus() {
    SDL_Window* window = SdlWindow();
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace kestrel::platform
