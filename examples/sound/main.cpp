// sound: a blip at each click, panned to where the pointer is and as loud as the wheel says,
// over looping music. Mouse: a click plays, the wheel sets the volume; Escape ends.
#include <cmath>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: sound"};

namespace {

constexpr double kBlip = 0;                      // sound slot
constexpr double kMusicVolume = 0.4;             // linear, under the blips
constexpr double kVoices = 4;                    // quick clicks overlap
constexpr double kVolumeStep = 0.05;             // a wheel step; each hundredth is a decibel
constexpr double kBarX = 600, kBarTop = 60, kBarHeight = 300, kBarWidth = 20;
constexpr double kRingMs = 400;                  // how long a played blip's ring shows
constexpr double kRingGrowth = 0.15;             // pixels a millisecond

struct Ring {
    double x = 0, y = 0, startMs = -kRingMs;
};

double Clamp(double v, double low, double high) { return std::fmin(std::fmax(v, low), high); }

void DrawVolumeBar(double volume) {
    DrawRect(kBarX - 2, kBarTop - 2, kBarWidth + 4, kBarHeight + 4, 0x808080);
    DrawRect(kBarX, kBarTop, kBarWidth, kBarHeight, 0x101010);
    double filled = std::round(volume * kBarHeight);
    DrawRect(kBarX, kBarTop + kBarHeight - filled, kBarWidth, filled, 0x40D040);
    PrintText("VOL", kBarX - 2, kBarTop - 16);
}

// A line from the middle of the window to the pointer: left of centre plays left.
void DrawPan(double x, double y, double pan) {
    DrawLine(320, 20, 320, 400, 0x404040);
    DrawLine(320, 200, x, y, 0xC0C0C0);
    PrintText("pan " + FormatNumber(5, 2, pan), 8, 8);
}

void DrawRing(const Ring& ring, double now) {
    double age = now - ring.startMs;
    if (age >= kRingMs) return;
    double r = 4 + age * kRingGrowth;
    for (int i = 0; i < 24; ++i) {
        double a = i * 15, b = a + 15;
        DrawLine(ring.x + r * CosDegrees(a), ring.y + r * SinDegrees(a), ring.x + r * CosDegrees(b),
                 ring.y + r * SinDegrees(b), 0x30C0FF);
    }
}

}  // namespace

void GameMain() {
    bool haveSound = LoadSound("blip.wav", kBlip, kVoices) != 0;
    // Any format GStreamer plays will do; it loops until StopMusic or the end.
    PlayMusic("tune.wav");
    SetMusicVolume(kMusicVolume);
    double volume = 1;
    bool buttonWasDown = false;
    Ring ring;
    for (;;) {
        double x = 0, y = 0, left = 0, right = 0, width = 0, height = 0;
        MouseState(x, y, left, right);
        GetScreenSize(width, height);
        double pan = Clamp(x / (width / 2) - 1, -1, 1);
        volume = Clamp(volume + MouseAxis(2) * kVolumeStep, 0, 1);
        if (left && !buttonWasDown && PlaySound(kBlip, pan, volume) >= 0) ring = {x, y, GetTimerMs()};
        buttonWasDown = left != 0;
        DrawRect(0, 0, width, height, 0x201008);
        DrawPan(x, y, pan);
        DrawVolumeBar(volume);
        DrawRing(ring, GetTimerMs());
        PrintText(haveSound ? "Click: blip    Wheel: volume    Esc: end" : "No sound device: see the error log",
                  8, height - 20);
        PrintText("Music: tune.wav, looping", 8, height - 36);
        PresentFrame();
    }
}

}  // namespace kestrel
