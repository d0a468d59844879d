// data-archive: the sprites game reading its pictures from pictures.sbx, an archive the build
// packs with tools/shoebox; no picture lies beside the program. Keys: arrows walk, Escape ends.
#include "kestrel.h"
#include "sprites_game.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: data-archive"};

void GameMain() {
    // Pictures missing on disk are looked up by name in the first archive; music and video
    // would come from the second.
    SetShoebox("pictures.sbx", "pictures.sbx");
    sprites_example::Play();
}

}  // namespace kestrel
