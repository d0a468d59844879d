// Message boxes through SDL; without a display the text goes to standard error.
#include <cstdio>

#include "platform/code_page.h"
#include "platform/sdl/sdl_c.h"
#include "platform/system.h"

namespace kestrel::platform {

void ShowMessageBox(const char* title, const char* text) {
    if (SdlVideoReady() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, Utf8FromCp1252(title).c_str(),
                                 Utf8FromCp1252(text).c_str(), SdlWindow()) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", title, text);
}

}  // namespace kestrel::platform
