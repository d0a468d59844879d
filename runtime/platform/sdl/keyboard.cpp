// Key characters from SDL's view of the active keyboard layout, and Windows-1252 conversion
// of the text SDL reports and of the texts SDL shows.
#include "platform/keyboard.h"
#include "platform/sdl/sdl_c.h"

namespace kestrel::platform {

namespace {

// Unicode code points of the Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned ones.
constexpr unsigned short kHighBytes[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Decodes one UTF-8 sequence and steps past it; a malformed byte reads as 0 and is skipped.
unsigned NextCodePoint(const unsigned char*& p) {
    unsigned char lead = *p++;
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF8 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0;
    unsigned cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((*p & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

}  // namespace

int Cp1252FromCodePoint(unsigned codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint < 0x100)) return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighBytes[i] && kHighBytes[i] == codePoint) return 0x80 + i;
    return 0;
}

int Cp1252FromUtf8(const char* text) {
    if (!text || !*text) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    return Cp1252FromCodePoint(NextCodePoint(p));
}

std::string Cp1252TextFromUtf8(const char* text) {
    std::string out;
    if (!text) return out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        int byte = Cp1252FromCodePoint(NextCodePoint(p));
        out += static_cast<char>(byte ? byte : '?');
    }
    return out;
}

std::string Utf8FromCp1252(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned cp = *p;
        if (cp >= 0x80 && cp < 0xA0) cp = kHighBytes[cp - 0x80] ? kHighBytes[cp - 0x80] : '?';
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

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
