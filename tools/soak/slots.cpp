// soak_slots: fills, draws and empties sprite, font and sound slots for ever, so that a long run
// shows whether anything a slot held outlives it. Every ten seconds it prints
// "gl-textures N", the number of live texture names in its OpenGL context, for the sampler of
// tools/soak/soak.py; that number stays flat once every slot has been filled once.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "kestrel.h"

namespace kestrel {

// 30 frames a second: the machines it runs on are shared.
const ProjectSettings GameSettings = {.frameRate = 30, .hidePointerAtStart = 0, .title = "soak slots"};

namespace {

constexpr int kSpriteSlots = 48;   // sprites 1 .. 48, loaded and emptied in turn
constexpr int kSpritesAcross = 8;
constexpr int kFontSlots = 4;      // fonts 1 .. 4; font 0 stays the built-in one
constexpr int kSoundSlots = 16;
constexpr int kVoicesAtMost = 4;
constexpr double kReportMs = 10000;
// Live names may lie far apart (a driver may hand out ever higher names), so the count runs up
// to the name a new texture would get, and on past it while names are in use, until this many
// in a row are not (a driver may also hand out the lowest free name).
constexpr GLuint kNameGap = 4096;
const char* const kPictures[] = {"walk.bmp", "rock.bmp", "star.bmp"};
constexpr int kPictureCount = sizeof kPictures / sizeof kPictures[0];

GLuint NextTextureName() {
    GLuint probe = 0;
    glGenTextures(1, &probe);
    glDeleteTextures(1, &probe);
    return probe;
}

int LiveTextures() {
    int live = 0;
    for (GLuint name = 1, end = NextTextureName() + kNameGap; name <= end; ++name) {
        if (!glIsTexture(name)) continue;
        ++live;
        end = std::max(end, name + kNameGap);
    }
    return live;
}

// One slot loaded, the one half the table away emptied (an empty name loads nothing and leaves
// the slot empty), every slot drawn: half of them turned, from their own textures, half upright,
// from the atlas pages.
void CycleSprites(int step) {
    LoadSprite(kPictures[step % kPictureCount], 1 + step % kSpriteSlots);
    LoadSprite("", 1 + (step + kSpriteSlots / 2) % kSpriteSlots);
    for (int s = 1; s <= kSpriteSlots; ++s) {
        double x = 40 + (s % kSpritesAcross) * 75, y = 40 + (s / kSpritesAcross) * 65;
        if (s % 2 == 0) DrawSprite(s, x, y);
        else DrawSpriteRotated(s, x, y, step + s);
    }
}

// A sheet loaded and printed with, another font slot given back to the built-in font.
void CycleFonts(int step) {
    int font = 1 + step % kFontSlots;
    LoadFont("font.bmp", font);
    PrintText("SOAK " + NumberToText(step), 8, 440);
    LoadFont("", 1 + (font + 1) % kFontSlots);
    PrintText("soak", 320, 440);
}

// A sound loaded and played, the slot half the table away emptied, often while it still plays.
void CycleSounds(int step) {
    int slot = step % kSoundSlots;
    if (LoadSound("blip.wav", slot, 1 + step % kVoicesAtMost)) PlaySound(slot, 0, 0.5);
    LoadSound("", (slot + kSoundSlots / 2) % kSoundSlots, 1);
}

}  // namespace

void GameMain() {
    SetAutoPause(0);
    double nextReport = 0;
    for (int step = 0;; ++step) {
        ClearScreen();
        CycleSprites(step);
        CycleFonts(step);
        CycleSounds(step);
        if (GetTimerMs() >= nextReport) {
            std::printf("gl-textures %d\n", LiveTextures());
            std::fflush(stdout);
            nextReport = GetTimerMs() + kReportMs;
        }
        PresentFrame();
    }
}

}  // namespace kestrel
