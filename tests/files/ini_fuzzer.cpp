// libFuzzer target: the key/value parser must survive any bytes and round-trip its table.
#include <cstdlib>

#include "ini_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!kestrel::test::IniRoundTripHolds(data, size)) std::abort();
    return 0;
}
