// sprites: a creature from an animation sheet walked with the arrow keys or a joystick, a star
// turned and zoomed, pixel-exact collision with a boulder. Keys: arrows walk, Escape ends.
#include "kestrel.h"
#include "sprites_game.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: sprites"};

void GameMain() { sprites_example::Play(); }

}  // namespace kestrel
