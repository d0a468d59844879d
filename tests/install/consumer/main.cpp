// A game built against an installed Kestrel: it starts, shows one frame and ends.
#include <kestrel.h>

namespace kestrel {

const ProjectSettings GameSettings = {160, 120, 0, 60, 0, 0, 0, "consumer"};

void GameMain() {
    ValueString text = Concat("frames: ", 1.0);
    if (CompareEqual(text, "frames: 1") != 1.0) SetErrorCode(1);
    PresentFrame();
}

}  // namespace kestrel
