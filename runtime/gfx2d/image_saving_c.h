// The picture writer behind the saving commands.
#pragma once

#include <cstdint>

namespace kestrel {

// Writes rows of blue, green, red bytes (bottom row first, `stride` pixels a row) as a BMP,
// or as a PNG when the name ends in ".png" in any case. Pixels that look like the drawn
// colour key are written transparent. True once the whole file is in place.
bool WriteImageFile(const char* path, const uint8_t* pixels, int width, int height, int stride,
                    bool keyMode);

}  // namespace kestrel
