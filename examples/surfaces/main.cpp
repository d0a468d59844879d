// surfaces: an off-screen surface drawn into, the screen grabbed into a sprite, a background
// that cross-fades to another, a screenshot. Keys: B background, S saves shot.png, Escape ends.
#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: surfaces"};

namespace {

constexpr double kCanvas = 10, kMirror = 11, kStar = 12;   // sprite slots
constexpr double kCanvasSurface = 0;                        // off-screen surface number
constexpr double kCanvasSide = 128, kCanvasX = 40, kCanvasY = 40;
constexpr double kMirrorX = 440, kMirrorY = 300, kMirrorWidth = 160, kMirrorHeight = 120;
constexpr double kSpokes = 12, kSpokeLength = 56;
constexpr double kNoticeMs = 2000;
const char* const kBackgrounds[] = {"day.bmp", "dusk.bmp"};

// A turning wheel of spokes with a star at its hub, drawn into the canvas surface.
void PaintCanvas(double t) {
    UseScreen(kCanvasSurface);
    DrawRect(0, 0, kCanvasSide, kCanvasSide, 0x402014);
    double centre = kCanvasSide / 2;
    for (int i = 0; i < kSpokes; ++i) {
        double angle = t * 0.05 + i * 360 / kSpokes;
        DrawLine(centre, centre, centre + kSpokeLength * CosDegrees(angle),
                 centre - kSpokeLength * SinDegrees(angle), i % 2 ? 0x40C0FF : 0xFFFFFF);
    }
    DrawSpriteRotated(kStar, centre - 16, centre - 16, -t * 0.1);
    UseScreen(-1);
}

// Edge of a key: true once when it goes down.
bool Pressed(int code, bool& wasDown) {
    bool down = KeyState(code) != 0;
    bool pressed = down && !wasDown;
    wasDown = down;
    return pressed;
}

}  // namespace

void GameMain() {
    LoadSprite("star.bmp", kStar);
    LoadBackground(kBackgrounds[0]);
    CreateScreen(kCanvasSurface, kCanvas, kCanvasSide, kCanvasSide);
    int background = 0;
    bool sWasDown = false, bWasDown = false;
    double noticeUntil = -1;
    for (;;) {
        double t = GetTimerMs();
        PaintCanvas(t);
        DrawSprite(kCanvas, kCanvasX, kCanvasY);
        DrawSpriteRotoZoomed(kCanvas, 240, 60, -t * 0.03, 0.75);
        // The top-left quarter of this very frame, shown small in the bottom-right corner.
        GrabSprite(kMirror, 0, 0, 320, 240);
        DrawRect(kMirrorX - 2, kMirrorY - 2, kMirrorWidth + 4, kMirrorHeight + 4, 0xFFFFFF);
        DrawSpriteStretched(kMirror, kMirrorX, kMirrorY, kMirrorWidth, kMirrorHeight);
        PrintText("B: change the background    S: save shot.png    Esc: end", 8, 460);
        if (t < noticeUntil) PrintText("Saved shot.png", 8, 440);
        if (Pressed(kScanS, sWasDown) && SaveScreen("shot.png")) noticeUntil = t + kNoticeMs;
        if (Pressed(kScanB, bWasDown)) {
            background = 1 - background;
            LoadBackgroundFaded(kBackgrounds[background]);  // returns after 1.5 s of fading
        }
        PresentFrame();
    }
}

}  // namespace kestrel
