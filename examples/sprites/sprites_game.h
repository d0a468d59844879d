// The sprites game, shared with the data-archive example, which reads the same pictures from
// an archive.
#pragma once

namespace sprites_example {

void Play();  // loads the pictures and runs the game until Escape

}  // namespace sprites_example
