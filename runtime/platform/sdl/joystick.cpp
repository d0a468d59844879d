// Joysticks through SDL's joystick layer; force feedback through rumble or the haptic layer.
#include "platform/joystick.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/sdl/sdl_c.h"

namespace kestrel::platform {

namespace {

// One entry per opened joystick. The haptic handle starts null and is opened by HapticOf on first
// use. It is closed together with the joystick in JoysticksClose. The name is converted to
// Windows-1252 once, when the joystick is opened.
struct OpenJoystick {
    SDL_Joystick* joystick = nullptr;
    SDL_Haptic* haptic = nullptr;
    std::string name;
};

// A caller's joystick index is a position in this vector. Each JoysticksOpen or JoysticksClose
// rebuilds or empties it, and pointers returned by JoystickDeviceName stop being valid at that
// point.
std::vector<OpenJoystick> opened;

// A virtual joystick's handle is its slot index, 0..15. The rumble and user fields are filled only
// after the joystick opens.
struct VirtualDevice {
    SDL_Joystick* joystick = nullptr;   // null: the slot is free
    void (*rumble)(void*, unsigned, unsigned) = nullptr;
    void* user = nullptr;
};

// Fixed slots: SDL keeps a pointer to its slot for the rumble callback.
VirtualDevice virtuals[16];

// Gives hundredths of a degree, clockwise from up, in 45-degree steps; SDL_HAT_RIGHTDOWN gives
// 13500. Centred and any other bit combination give -1.
int HatDegrees(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return -1;
    }
}

// Rounds to the nearest of the eight directions. For example, 10000 becomes (10000 + 2250) / 4500
// = 2, which is SDL_HAT_RIGHT. 35000 becomes 37250 / 4500 = 8, and 8 % 8 = 0 gives SDL_HAT_UP.
Uint8 HatFromDegrees(int degrees) {
    static const Uint8 hats[8] = {SDL_HAT_UP, SDL_HAT_RIGHTUP, SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN,
                                  SDL_HAT_DOWN, SDL_HAT_LEFTDOWN, SDL_HAT_LEFT, SDL_HAT_LEFTUP};
    if (degrees < 0) return SDL_HAT_CENTERED;
    return hats[(degrees % 36000 + 2250) / 4500 % 8];
}

// The haptic device behind a joystick, opened on first use; null when it has none.
SDL_Haptic* HapticOf(OpenJoystick& j) {
    if (j.haptic) return j.haptic;
    // If the haptic subsystem fails to start, this returns null, and the next call tries again.
    if (!SDL_WasInit(SDL_INIT_HAPTIC) && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    if (SDL_JoystickIsHaptic(j.joystick) != 1) return nullptr;
    // This can yield null; the field then stays null, so a later call retries the open.
    j.haptic = SDL_HapticOpenFromJoystick(j.joystick);
    return j.haptic;
}

bool PlayConstantEffect(SDL_Haptic* haptic, double strength, double directionDegrees, Uint32 ms) {
    // Returning false here lets JoystickRumble fall back to SDL's simple rumble.
    if (!(SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT)) return false;
    SDL_HapticEffect effect{};
    effect.type = SDL_HAPTIC_CONSTANT;
    effect.constant.direction.type = SDL_HAPTIC_POLAR;
    // Polar direction in hundredths of a degree; for example, 450 degrees becomes 90 after fmod,
    // which gives 9000.
    effect.constant.direction.dir[0] = static_cast<Sint32>(std::fmod(directionDegrees, 360.0) * 100);
    effect.constant.length = ms;
    // Maps a strength of 0..1 onto 0..32767; 0.5 gives 16383.
    effect.constant.level = static_cast<Sint16>(strength * 32767);
    // Stops what is playing first, so the previous effect does not overlap the new one.
    SDL_HapticStopAll(haptic);
    SDL_HapticDestroyEffect(haptic, 0);  // one effect per device; ids start at 0
    int id = SDL_HapticNewEffect(haptic, &effect);
    return id >= 0 && SDL_HapticRunEffect(haptic, id, 1) == 0;
}

// SDL passes the slot's address as userdata. The call is ignored until the callback is stored,
// which happens after the attach.
int SDLCALL VirtualRumble(void* user, Uint16 low, Uint16 high) {
    auto* v = static_cast<VirtualDevice*>(user);
    if (v->rumble) v->rumble(v->user, low, high);
    return 0;
}

// A handle that is out of range, or a free slot, gives null, so the setters do nothing.
SDL_Joystick* VirtualJoystick(int handle) {
    return handle >= 0 && handle < 16 ? virtuals[handle].joystick : nullptr;
}

}  // namespace

bool JoysticksStart() {
    return SDL_WasInit(SDL_INIT_JOYSTICK) || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

// Closes everything first, so indices restart at 0. Devices that fail to open are skipped, so an
// index here can differ from SDL's device index. A maxCount of 0 or less opens none.
int JoysticksOpen(int maxCount) {
    JoysticksClose();
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count && static_cast<int>(opened.size()) < maxCount; ++i) {
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick) continue;
        opened.push_back({joystick, nullptr, Cp1252TextFromUtf8(SDL_JoystickName(joystick))});
    }
    // Readings update the joysticks themselves; with none open, an event pump need not look
    // at the devices (a wake-up's pump costs a third more with it). An open one keeps it, so
    // that a timed rumble ends on time.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, opened.empty() ? "0" : "1");
    return static_cast<int>(opened.size());
}

int JoystickOpenCount() { return static_cast<int>(opened.size()); }

const char* JoystickDeviceName(int index) {
    if (index < 0 || index >= JoystickOpenCount()) return "";
    return opened[index].name.c_str();
}

bool JoystickRead(int index, JoystickReading* reading) {
    if (index < 0 || index >= JoystickOpenCount()) return false;
    SDL_Joystick* joystick = opened[index].joystick;
    // Refreshes every joystick's state before the values are copied.
    SDL_JoystickUpdate();
    *reading = JoystickReading{};
    int axes = SDL_JoystickNumAxes(joystick);
    // The reading is zeroed first, so axes and buttons the device lacks stay 0. A pressed button
    // reads 128.
    for (int a = 0; a < 6 && a < axes; ++a) reading->axes[a] = SDL_JoystickGetAxis(joystick, a);
    if (SDL_JoystickNumHats(joystick) > 0) reading->hat = HatDegrees(SDL_JoystickGetHat(joystick, 0));
    int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < 32 && b < buttons; ++b)
        reading->buttons[b] = SDL_JoystickGetButton(joystick, b) ? 128 : 0;
    return true;
}

bool JoystickRumble(int index, double strength, double directionDegrees, double ms) {
    if (index < 0 || index >= JoystickOpenCount()) return false;
    // NaN strength or ms fails the comparison and becomes 0. Length is capped at one hour. A
    // strength of 0.5 gives a level of 32767.
    if (!(strength > 0)) strength = 0;
    if (strength > 1) strength = 1;
    if (!(ms > 0)) ms = 0;
    if (ms > 3600000) ms = 3600000;
    if (!std::isfinite(directionDegrees)) directionDegrees = 0;
    OpenJoystick& j = opened[index];
    Uint16 level = static_cast<Uint16>(strength * 0xFFFF);
    Uint32 length = static_cast<Uint32>(ms);
    // Tries device rumble first, with one level on both motors. Otherwise it uses the haptic
    // constant effect, the only path that uses the direction. Last comes haptic simple rumble.
    if (SDL_JoystickHasRumble(j.joystick))
        return SDL_JoystickRumble(j.joystick, level, level, length) == 0;
    SDL_Haptic* haptic = HapticOf(j);
    if (!haptic) return false;
    if (PlayConstantEffect(haptic, strength, directionDegrees, length)) return true;
    return SDL_HapticRumbleInit(haptic) == 0 &&
           SDL_HapticRumblePlay(haptic, static_cast<float>(strength), length) == 0;
}

void JoysticksClose() {
    for (OpenJoystick& j : opened) {
        // The haptic device is closed before the joystick it came from.
        if (j.haptic) SDL_HapticClose(j.haptic);
        SDL_JoystickClose(j.joystick);
    }
    opened.clear();
}

// Takes the first free slot. It returns -1 when the subsystem fails, all 16 slots are used, or the
// attach or open fails. A slot counts as used only once its joystick is set, so a failure leaves
// it free.
int JoystickAttachVirtual(const VirtualJoystickSpec& spec) {
    if (!JoysticksStart()) return -1;
    int handle = 0;
    while (handle < 16 && virtuals[handle].joystick) ++handle;
    if (handle == 16) return -1;
    VirtualDevice& v = virtuals[handle];
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(spec.axes);
    desc.nbuttons = static_cast<Uint16>(spec.buttons);
    desc.nhats = static_cast<Uint16>(spec.hats);
    desc.name = spec.name;
    desc.userdata = &v;
    if (spec.rumble) desc.Rumble = VirtualRumble;
    int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return -1;
    v.joystick = SDL_JoystickOpen(device);
    if (!v.joystick) {
        // Detaches the device on open failure, so it does not stay attached without a slot.
        SDL_JoystickDetachVirtual(device);
        return -1;
    }
    v.rumble = spec.rumble;
    v.user = spec.user;
    return handle;
}

void JoystickSetVirtualAxis(int handle, int axis, int value) {
    if (SDL_Joystick* j = VirtualJoystick(handle))
        SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(value < -32768 ? -32768 : value > 32767 ? 32767 : value));
}

void JoystickSetVirtualButton(int handle, int button, bool down) {
    if (SDL_Joystick* j = VirtualJoystick(handle)) SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0);
}

void JoystickSetVirtualHat(int handle, int hat, int degreesTimes100) {
    if (SDL_Joystick* j = VirtualJoystick(handle))
        SDL_JoystickSetVirtualHat(j, hat, HatFromDegrees(degreesTimes100));
}

void JoystickDetachVirtual(int handle) {
    SDL_Joystick* j = VirtualJoystick(handle);
    if (!j) return;
    // The instance ID is read before the close. After the close, it is the only way to find the
    // device's index among SDL's devices.
    SDL_JoystickID id = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    virtuals[handle] = VirtualDevice{};
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

}  // namespace kestrel::platform
