// libFuzzer target: arbitrary bytes through the WAV reader.
#include "media_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::WavInput(data, size)) __builtin_trap();
    return 0;
}
