// Drawing operations on slot numbers and single-precision coordinates, shared by the sprite
// commands, the text output and the screen surfaces.
#pragma once

#include <cstdint>

#include "gfx2d/atlas_c.h"

namespace kestrel {

// Selects the texture of a slot on unit 0 (its mipmap copy when asked) and records it as the
// current slot; a negative slot turns texturing off. Unit 1 gets the second slot, or is
// switched off for -1.
void BindSlot(int slot, int secondSlot = -1, bool mipmap = false);
// Binds the atlas page holding the slot, with linear or nearest filters (font slots nearest),
// and records the slot as the current one; false (nothing bound) when the slot has no page, or
// for nearest filtering when drawing units do not map onto whole pixels (where the page picks
// other texels on texel edges).
bool BindSlotPage(int slot, bool linear, AtlasPlace& place);
// Binds the current slot again when it goes out of scope, for operations that bind other
// textures or draw probes between two drawing commands.
class KeepCurrentSlot {
public:
    KeepCurrentSlot();
    ~KeepCurrentSlot();
    KeepCurrentSlot(const KeepCurrentSlot&) = delete;
    KeepCurrentSlot& operator=(const KeepCurrentSlot&) = delete;
private:
    int slot;
};
// Filters of the bound texture from the smoothing flag, or linear or nearest as asked (font
// slots keep theirs).
void ApplySmoothing(int slot);
void ApplyFilter(int slot, bool linear);

// One textured quad: four (x, y) corners with their (s, t), drawn in the order given.
struct QuadCorner {
    float x, y, s, t;
};
void DrawQuad(const QuadCorner (&corners)[4]);

void DrawSpriteAt(int slot, float x, float y);
void DrawSpriteStretchedAt(int slot, float x, float y, float width, float height);
void DrawSpriteRotoZoomedAt(int slot, float x, float y, float angle, float zoom);

// Primitives in a packed colour; the sprite colour key draws alpha 0.
void DrawPointAt(float x, float y, int32_t colour);
void DrawLineAt(float x1, float y1, float x2, float y2, int32_t colour);
void DrawRectAt(float x, float y, float width, float height, int32_t colour);

// A packed colour from a game number; values outside 32 bits give -1.
int32_t ColourFromNumber(double colour);

}  // namespace kestrel
