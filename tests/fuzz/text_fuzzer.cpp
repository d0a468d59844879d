// libFuzzer target: arbitrary texts and numbers through the text conversions.
#include "values_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::fuzz::TextInputHolds(data, size)) __builtin_trap();
    return 0;
}
