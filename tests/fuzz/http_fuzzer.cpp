// libFuzzer target: arbitrary bytes through the HTTP response reader, in pieces of every size.
#include "http_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::HttpInput(data, size)) __builtin_trap();
    return 0;
}
