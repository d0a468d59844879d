// A game that prints its command line as the runtime keeps it, in brackets, and ends.
#include <cstdio>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {
    .screenWidth = 64,
    .screenHeight = 48,
    .frameRate = 60,
    .hidePointerAtStart = 0,
    .title = "services game",
};

void GameMain() {
    std::printf("[%s]\n", CommandLineText().CStr());
    std::fflush(stdout);
}

}  // namespace kestrel
