// Prints the first line of its data file, from beside it or from inside the program, and ends.
#include <cstdio>

#include <kestrel/kestrel.h>

namespace kestrel {

const ProjectSettings GameSettings = {.screenWidth = 64, .screenHeight = 48, .hidePointerAtStart = 0, .title = "shipped"};

void GameMain() {
    SetShoebox("shipped", "shipped");
    std::printf("note: %s\n", GetLineText("note.txt", 0).CStr());
    std::fflush(stdout);
    EndProgram();
}

}  // namespace kestrel
