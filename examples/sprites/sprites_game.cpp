// The sprites game: the walker, the star and the boulder (see main.cpp). The data-archive
// example plays it too, with its pictures in an archive.
#include "sprites_game.h"

#include <cmath>

#include "kestrel.h"

namespace sprites_example {

using namespace kestrel;

constexpr double kWalker = 1, kRock = 2, kStar = 3;         // sprite slots
constexpr double kFrameSide = 32, kWalkFrames = 4, kFrameMs = 120;
constexpr double kRockSide = 64, kRockX = 560, kRockY = 208;
constexpr double kStepPixels = 3;                           // walking speed, a frame
constexpr double kStickDeadZone = 0.3;
constexpr double kHalo = 4;                                 // the touch marker around the rock

double Colour(int red, int green, int blue) { return red + green * 256 + blue * 65536; }

struct Walker {
    double x = 120, y = 224;
    double frame = 0;
};

// -1, 0 or 1 on each axis: the arrow keys, else the first joystick's stick.
void Steering(double& dx, double& dy) {
    dx = KeyState(kScanRight) - KeyState(kScanLeft);
    dy = KeyState(kScanDown) - KeyState(kScanUp);
    if (dx != 0 || dy != 0 || JoystickCount() < 1) return;
    if (std::fabs(JoyX(0)) > kStickDeadZone) dx = JoyX(0) > 0 ? 1 : -1;
    if (std::fabs(JoyY(0)) > kStickDeadZone) dy = JoyY(0) > 0 ? 1 : -1;
}

// Moves the walker within the screen; its legs move only while it walks.
void Walk(Walker& walker) {
    double dx = 0, dy = 0, width = 0, height = 0;
    Steering(dx, dy);
    GetScreenSize(width, height);
    walker.x = std::fmin(std::fmax(walker.x + dx * kStepPixels, 0), width - kFrameSide);
    walker.y = std::fmin(std::fmax(walker.y + dy * kStepPixels, 0), height - kFrameSide);
    bool moving = dx != 0 || dy != 0;
    walker.frame = moving ? std::fmod(std::floor(GetTimerMs() / kFrameMs), kWalkFrames) : 0;
}

void DrawScene(const Walker& walker, bool touching) {
    double width = 0, height = 0;
    GetScreenSize(width, height);
    DrawRect(0, 0, width, height, Colour(24, 28, 52));
    if (touching)
        DrawRect(kRockX - kHalo, kRockY - kHalo, kRockSide + 2 * kHalo, kRockSide + 2 * kHalo,
                 Colour(220, 40, 40));
    DrawSprite(kRock, kRockX, kRockY);
    double t = GetTimerMs();
    DrawSpriteRotoZoomed(kStar, 304, 48, t * 0.09, 1.5 + 0.5 * SinDegrees(t * 0.2));
    DrawAnimFrame(kWalker, walker.frame, walker.x, walker.y);
    SetFont(0);
    PrintText(touching ? "The walker touches the boulder." : "Walk into the boulder.", 8, 8);
    PrintText("Arrows or joystick: walk    Esc: end", 8, height - 20);
}

void Play() {
    LoadAnimation("walk.bmp", kWalker, kFrameSide, kFrameSide);
    LoadAnimation("rock.bmp", kRock, kRockSide, kRockSide);
    LoadSprite("star.bmp", kStar);
    Walker walker;
    for (;;) {
        Walk(walker);
        // Collision looks at the pictures' pixels, not their boxes: corners do not count.
        bool touching = AnimCollision(kWalker, walker.frame, walker.x, walker.y, kRock, 0, kRockX, kRockY) != 0;
        DrawScene(walker, touching);
        PresentFrame();
    }
}

}  // namespace sprites_example
