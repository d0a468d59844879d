// libFuzzer target: arbitrary bytes through the scene's model import, from OBJ seeds.
#include "scene_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::ModelInput(data, size)) __builtin_trap();
    return 0;
}
