// libFuzzer target: arbitrary bytes through the decoding of search replies and probes.
#include "net_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::ReplyInputHolds(data, size)) __builtin_trap();
    return 0;
}
