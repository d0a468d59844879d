// The texture slot table shared by every drawing family, and texture upload.
//
// Slot n holds one picture as a power-of-two GL texture, flipped so that texture row 0 is
// the picture's bottom row; the picture covers texture coordinates 0 .. width / textureWidth
// and 0 .. height / textureHeight. The renderer creates the table and releases it; the
// drawing families read the slots and call the loaders here.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx2d/image_c.h"

namespace kestrel {

constexpr int kSlotCount = 65536;
constexpr int kScratchSlot = 65503;
constexpr int kFirstFontSlot = 65504;
constexpr int32_t kDefaultSpriteKey = 0x8000FF;  // red 255, green 0, blue 128

struct SpriteSlot {
    uint32_t texture = 0;        // GL texture for 2D drawing; 0 = none
    uint32_t mipmapTexture = 0;  // same pixels with a mipmap chain; never for fonts
    int16_t textureWidth = -1;   // power-of-two texture size; -1 while empty
    int16_t textureHeight = -1;
    int16_t width = 0;           // picture size; 0 while empty
    int16_t height = 0;
    int16_t frameWidth = 0;      // animation frame size; 0 = not set
    int16_t frameHeight = 0;
};
static_assert(kMaxImageSide <= INT16_MAX, "picture and texture sides fit the 16-bit slot sizes");

struct SpriteTable {
    SpriteSlot slots[kSlotCount];
    std::unique_ptr<uint8_t[]> alphaMap[kSlotCount];  // textureWidth x textureHeight alphas
    int32_t spriteColourKey = kDefaultSpriteKey;
    int32_t fontColourKey = 0;
    int currentFont = 0;         // the font text is drawn with, 0 .. 31
};

SpriteTable& Sprites();        // the table; made on first use
void ClearAllSlots();          // ClearSlot on every slot
void ReleaseSpriteTextures(bool glUsable);  // with the window: every slot emptied

inline bool IsFontSlot(int slot) { return slot >= kFirstFontSlot; }
// The slot a game number names (truncated toward zero); false outside 0 .. 65535.
bool SlotFromNumber(double number, int& slot);

// Empties a slot: textures deleted (while a GL context exists), sizes reset, alpha map freed.
void ClearSlot(int slot);
// Clears the slot, reads the file (BMP, then PNG) with the key and uploads it.
bool LoadImageIntoSlot(int slot, const char* path, int32_t colourKey, bool normalMap);

struct UploadedSize {
    int width = 0;          // part of the picture in the texture
    int height = 0;
    int textureWidth = 0;   // texture size
    int textureHeight = 0;
};

// Uploads a rectangle of a picture (0 width or height: to the picture's edge) as a new
// texture in *texture (deleting the old one), and a mipmapped copy when mipmapTexture is
// given. Fonts get nearest filtering and no colour bleeding. Parts of the rectangle outside
// the picture are transparent. Rectangles wider or taller than GL allows keep their top-left.
// Memory that cannot be had for the texels or the texture is runtime error 7.
bool UploadImage(const ImageBuffer& image, int left, int top, int width, int height,
                 uint32_t* texture, uint32_t* mipmapTexture, bool normalMap, bool isFont,
                 UploadedSize* uploaded = nullptr);

// A new bound texture in *name (deleting the old one) with the given wrap and filters.
uint32_t NewTexture(uint32_t* name, int wrap, int minFilter, int magFilter);
// Drops the errors earlier GL calls left, so that the next check sees only its own.
void ClearGlErrors();

// The largest texture side a slot may get: GL's limit, but no more than its 16-bit sizes hold.
int MaxSlotTextureSide();

// Texture preparation steps, on tightly packed RGBA texels.
int TextureSide(int size);  // smallest power of two >= 2 and >= size
void CopyUpsideDown(const ImageBuffer& image, int left, int top, int width, int height,
                    uint8_t* texels, int textureWidth);
void BleedColours(uint8_t* texels, int textureWidth, int textureHeight);
void MakeNormalMap(uint8_t* texels, int textureWidth, int textureHeight);
void HalveLevel(uint8_t* texels, int& width, int& height);  // in place, box filter

}  // namespace kestrel
