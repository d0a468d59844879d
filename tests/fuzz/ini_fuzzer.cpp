// libFuzzer target: arbitrary bytes through the key/value parser, from memory.
#include "files_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::IniInput(data, size)) __builtin_trap();
    return 0;
}
