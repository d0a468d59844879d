// The vector part of the 24-bit row conversion of the BMP reader, kept here since it uses
// instructions only some processors have: plain code with no system header.
#pragma once

#include <cstdint>

namespace kestrel::platform {

// Converts the leading pixels of a row of blue, green, red bytes that the processor's vector
// instructions take into red, green, blue, alpha bytes with alpha 255, and returns how many
// it did (0 on processors without them); the caller converts the rest. A pixel whose
// red | green << 8 | blue << 16 equals `key` becomes 0, 0, 0, 0 (a key of -1 matches nothing).
// Never reads past the row's 3 * width bytes.
int32_t BgrToRgbaVector(const uint8_t* row, uint8_t* out, int32_t width, int32_t key);

}  // namespace kestrel::platform
