// The picture writer behind the saving commands.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrel {

// Writes rows of blue, green, red bytes (bottom row first, `stride` pixels a row) as a BMP,
// or as a PNG when the name ends in ".png" in any case. Pixels that look like the drawn
// colour key are written transparent. True once the whole file is in place.
bool WriteImageFile(const char* path, const uint8_t* pixels, int width, int height, int stride,
                    bool keyMode);

// True when the name asks for a PNG: more than four characters, the last four ".png".
bool IsPngName(const char* path);
// The key as drawn (see ProbeKeyColour), or none.
struct DrawnKey {
    bool present = false;
    uint8_t red = 0, green = 0, blue = 0;
};
// The whole BMP file and the whole PNG file for a pixel block.
std::vector<uint8_t> EncodeBmp(const uint8_t* pixels, int width, int height, int stride,
                               const DrawnKey& key);
bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const DrawnKey& key,
               std::vector<uint8_t>& out);

}  // namespace kestrel
