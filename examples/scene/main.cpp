// scene: a textured crate turning under a light, balls along a floor fading into fog, and the
// name and distance of what the pointer picks printed over the 3D. Mouse: left button picks;
// Escape ends.
#include <cstdio>
#include <string>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: scene"};

namespace {

constexpr double kCrateMesh = 0, kBallMesh = 1, kFloorMesh = 2;  // mesh slots
constexpr int kCrate = 0, kFloor = 1, kFirstBall = 2, kBalls = 6;  // objects
constexpr double kCrateY = 1.2, kFloorNearZ = 9;  // the floor reaches under the camera
constexpr double kBallX = 5, kBallSpacing = 7;  // pairs of balls along the floor
constexpr double kTurnDegreesPerMs = 0.04, kTiltDegrees = 20;
constexpr double kFogStart = 8, kFogEnd = 40;

constexpr double Colour(int red, int green, int blue) { return red + green * 256 + blue * 65536; }

constexpr double kSky = Colour(150, 170, 200);  // the fog's colour too: far things melt into it
constexpr double kPickedTint = Colour(90, 255, 90);
constexpr double kLeftBalls = Colour(235, 90, 70), kRightBalls = Colour(80, 130, 240);
constexpr double kTextColumn = 8, kTopLine = 8, kBottomLine = 456;

double OwnColour(int object) {
    if (object == kCrate) return Colour(255, 255, 255);
    if (object == kFloor) return Colour(120, 108, 96);
    return (object - kFirstBall) % 2 == 0 ? kLeftBalls : kRightBalls;
}

std::string NameOf(int object) {
    if (object == kCrate) return "the crate";
    if (object == kFloor) return "the floor";
    return "ball " + std::to_string(object - kFirstBall + 1);
}

// False when a model did not load (the error log says which).
bool LoadModels() {
    const double crateLoaded = LoadMesh("crate.obj", kCrateMesh), ballLoaded = LoadMesh("ball.gltf", kBallMesh),
                 floorLoaded = LoadMesh("floor.obj", kFloorMesh);
    PlaceObject(kCrate, kCrateMesh, 0, kCrateY, 0);
    PlaceObject(kFloor, kFloorMesh, 0, 0, kFloorNearZ);
    for (int i = 0; i < kBalls; ++i) {
        int object = kFirstBall + i;
        double side = i % 2 == 0 ? -1 : 1;
        PlaceObject(object, kBallMesh, side * kBallX, 1, -(i / 2) * kBallSpacing - 1);
    }
    return crateLoaded && ballLoaded && floorLoaded;
}

void SetUpWorld() {
    SetCamera(0, 3.5, 9, 0, 1, -3);
    SetCameraLens(55, 0.5, 100);
    SetLight(0, 1, 1, 2, 1.5, Colour(235, 230, 220));
    SetAmbientLight(Colour(70, 70, 80));
    SetFog(1, kSky, kFogStart, kFogEnd);
}

// Tints the picked object and gives every other one its own colour back.
void ShowPicked(int picked) {
    for (int object = kCrate; object < kFirstBall + kBalls; ++object)
        ColourObject(object, object == picked ? kPickedTint : OwnColour(object), 1);
}

std::string PickedLine(int picked, double distance) {
    if (picked < 0) return "Nothing there.";
    char figures[32];
    std::snprintf(figures, sizeof figures, "%.1f", distance);
    return "Picked " + NameOf(picked) + " at " + figures + " units.";
}

}  // namespace

void GameMain() {
    bool loaded = LoadModels();
    SetUpWorld();
    ShowPicked(-1);
    std::string status = loaded ? "Click an object to pick it." : "A model did not load: see ErrorLog.txt.";
    bool buttonWasDown = false;
    for (;;) {
        double width = 0, height = 0;
        GetScreenSize(width, height);
        DrawRect(0, 0, width, height, kSky);
        TurnObject(kCrate, kTiltDegrees, GetTimerMs() * kTurnDegreesPerMs, 0);
        for (int object = kCrate; object < kFirstBall + kBalls; ++object) DrawObject(object);

        double mx = 0, my = 0, left = 0, right = 0;
        MouseState(mx, my, left, right);
        // Picking looks at the objects where they were last drawn: where the player saw them.
        if (left && !buttonWasDown) {
            int picked = int(PickObject(mx, my));
            ShowPicked(picked);
            status = PickedLine(picked, GetHitDistance());
        }
        buttonWasDown = left != 0;
        PrintText(status.c_str(), kTextColumn, kTopLine);
        PrintText("Mouse: pick    Esc: end", kTextColumn, kBottomLine);
        PresentFrame();
    }
}

}  // namespace kestrel
