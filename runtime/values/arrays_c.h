// Internals of the arrays shared with the string functions.
#pragma once

#include <cstdint>

#include "values/arrays.h"

namespace kestrel {

// Capacity of a text array's block for a number of elements: the next multiple of 64 above it.
inline int TextArrayCapacityFor(int64_t elements) {
    return static_cast<int>((elements & ~int64_t{63}) + 64);
}

// DimTextArray for a caller that assigns elements 0..overwritten-1 of the kept block at once:
// those are not emptied first.
void DimTextArrayForOverwrite(TextArray& array, double size0, double size1, double size2,
                              double size3, int overwritten);

}  // namespace kestrel
