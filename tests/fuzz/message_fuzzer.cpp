// libFuzzer target: arbitrary bytes through the decoding of our messages inside ENet packets.
#include "net_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::MessageInputHolds(data, size)) __builtin_trap();
    return 0;
}
