// A game that prints its command line as the runtime keeps it, in brackets, and ends.
#include <cstdio>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {64, 48, 0, 60, 0, 0, 0, "services game"};

void GameMain() {
    std::printf("[%s]\n", CommandLineText().CStr());
    std::fflush(stdout);
}

}  // namespace kestrel
