// libFuzzer target: arbitrary bytes as a Shoebox archive: directory and unpacking.
#include "gfx2d_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::ShoeboxInput(data, size)) __builtin_trap();
    return 0;
}
