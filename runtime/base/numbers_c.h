// Game numbers are doubles; commands take integers from them by truncation toward zero.
// The two ways differ only in what a number outside the int range becomes.
#pragma once

#include <cstdint>

namespace kestrel {

// Truncated; out-of-range values clamp to the nearest int, NaN is 0 (coordinates, sizes).
int TruncateClampedToInt(double value);

// The platform's truncation to a 32-bit integer: toward zero, and INT32_MIN (the "integer
// indefinite" value) for NaN and for values outside the 32-bit range (array sizes and
// indexes, integer remainder).
int32_t TruncateToInt32OrMin(double value);

}  // namespace kestrel
