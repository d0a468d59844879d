// Truncation of game numbers to integers.
#include "base/numbers_c.h"

#include <limits>

namespace kestrel {

int TruncateClampedToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return int(value);
}

int32_t TruncateToInt32OrMin(double value) {
    // The range test is written so that NaN fails it.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace kestrel
