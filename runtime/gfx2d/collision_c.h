// Collision internals: alpha maps and the pixel test over an overlap rectangle.
#pragma once

#include <cstdint>

namespace kestrel {

// The slot's alpha map (textureWidth x textureHeight bytes, bottom row first), read from
// its texture when missing or made for another texture; null for an empty slot or without
// a GL context.
const uint8_t* AlphaMapOf(int slot);

// A sprite's picture placed on the screen with its top-left corner at (x, y).
struct PlacedSprite {
    int slot;
    int64_t x, y;
};

// True when some pixel of the half-open rectangle [left, right) x [top, bottom) has alpha
// other than 0 in both sprites. Pixels outside either picture never count.
bool PixelOverlap(const PlacedSprite& a, const PlacedSprite& b, int64_t left, int64_t top,
                  int64_t right, int64_t bottom);

}  // namespace kestrel
