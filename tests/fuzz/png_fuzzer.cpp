// libFuzzer target: arbitrary bytes through the png reader.
#include "gfx2d_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::PngInput(data, size)) __builtin_trap();
    return 0;
}
