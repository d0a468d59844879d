// A game for the image-saving crash test: saves the screen and a sprite as BMP and PNG files
// over and over, each round one of two pictures, until it is killed.
//   gfx2d_save_crash_writer FOLDER
// Each picture is first saved once under the names ref0-... and ref1-..., to compare with;
// "ready" follows once the first round of the loop is on disk. A failed save ends the game.
#include <cstdio>
#include <string>

#include "kestrel.h"

namespace kestrel {

// Built as a debug game: other test programs' windows on the shared display take the focus, and
// auto-pause would then hold this one at its start-up frame until the test gives up.
const ProjectSettings GameSettings = {
    .screenWidth = 160,
    .screenHeight = 120,
    .frameRate = 60,
    .hidePointerAtStart = 0,
    .debugMode = 1,
    .title = "save crash writer",
};

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr int kStripe = 4;
constexpr int kPictures = 2;

// Stripes whose colours depend on the picture, so that its files differ all through.
void DrawPicture(int picture) {
    for (int y = 0; y < kHeight; y += kStripe) {
        int shade = y * 2;
        double colour = picture ? shade + 40 * 256 + 200 * 65536 : 250 - shade + shade * 256 + 30 * 65536;
        DrawRect(0, y, kWidth, kStripe, colour);
    }
}

bool SaveRound(const std::string& prefix, int picture) {
    DrawPicture(picture);
    return SaveScreen((prefix + "screen.bmp").c_str()) && SaveScreen((prefix + "screen.png").c_str()) &&
           SaveSprite((prefix + "sprite.bmp").c_str(), 1 + picture) &&
           SaveSprite((prefix + "sprite.png").c_str(), 1 + picture);
}

void Say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

}  // namespace

void GameMain() {
    const std::string folder = std::string(CommandLineText().CStr()) + "/";
    for (int picture = 0; picture < kPictures; ++picture) {
        DrawPicture(picture);
        GrabSprite(1 + picture, 0, 0, kWidth, kHeight / 2);
    }
    for (int picture = 0; picture < kPictures; ++picture) {
        if (!SaveRound(folder + "ref" + std::to_string(picture) + "-", picture)) {
            Say("save failed");
            return;
        }
    }
    for (int round = 0;; ++round) {
        if (!SaveRound(folder, round % kPictures)) {
            Say("save failed");
            return;
        }
        if (round == 0) Say("ready");
    }
}

}  // namespace kestrel
