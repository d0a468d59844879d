// The runtime's main(): the game runs. A game that reads its own options before the window
// opens defines main() itself and calls RunGame.
#include "core/program.h"

int main(int argc, char** argv) { return kestrel::RunGame(argc, argv); }
