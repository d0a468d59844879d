// A game built against an installed Kestrel: it starts, shows one frame and ends.
#include <kestrel/kestrel.h>

namespace kestrel {

const ProjectSettings GameSettings = {
    .screenWidth = 160,
    .screenHeight = 120,
    .frameRate = 60,
    .hidePointerAtStart = 0,
    .title = "consumer",
};

void GameMain() {
    ValueString text = Concat("frames: ", 1.0);
    if (text != "frames: 1") SetErrorCode(1);
    PresentFrame();
}

}  // namespace kestrel
