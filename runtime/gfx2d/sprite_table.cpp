// The texture slot table: creation and release, emptying a slot, and loading a picture
// file into a slot.
#include <GL/gl.h>

#include "render/renderer_c.h"
#include "gfx2d/atlas_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/sprite_table_c.h"
#include "platform/window.h"

namespace kestrel {
namespace {

// The slot table is one heap object that Sprites() makes on its first call, and every function
// here reaches it that way. ClearAllSlots does nothing while the table was never made.
// LoadImageIntoSlot empties the slot, reads the file with the colour key and uploads it through
// UploadImage, and it writes the sizes only on success, so any failure leaves the slot in
// ClearSlot's empty state: names 0, texture sides -1, picture sides 0, no alpha map.
std::unique_ptr<SpriteTable> table;

}  // namespace

SpriteTable& Sprites() {
    if (!table) table.reset(new SpriteTable());
    return *table;
}

// The flag is ignored. The atlas pages are told instead whether the window is open, which decides
// whether their GL objects can be deleted.
void ReleaseSpriteTextures(bool) {
    ClearAllSlots();
    ReleaseAtlasPages(platform::WindowIsOpen());
}

void ClearAllSlots() {
    if (!table) return;
    for (int slot = 0; slot < kSlotCount; ++slot) ClearSlot(slot);
}

// Truncates toward zero, and -1 is excluded, so -0.5 gives slot 0, 65535.9 gives 65535 and 65536
// fails. NaN fails because both comparisons are false.
bool SlotFromNumber(double number, int& slot) {
    if (!(number > -1.0 && number < double(kSlotCount))) return false;
    slot = int(number);
    return true;
}

// Texture names mean nothing without their context, so they are dropped either way.
void ClearSlot(int slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    SpriteTable& sprites = Sprites();
    SpriteSlot& s = sprites.slots[slot];
    // Texture users are told of a change only when the slot really held a texture.
    if (s.texture || s.mipmapTexture) TexturesChanging();
    if (platform::WindowIsOpen()) {
        if (s.texture) glDeleteTextures(1, &s.texture);
        if (s.mipmapTexture) glDeleteTextures(1, &s.mipmapTexture);
    }
    AtlasForgetSlot(slot);
    s.texture = s.mipmapTexture = 0;
    s.textureWidth = s.textureHeight = -1;
    s.width = s.height = 0;
    sprites.alphaMap[slot].reset();
}

bool LoadImageIntoSlot(int slot, const char* path, int32_t colourKey, bool normalMap) {
    if (slot < 0 || slot >= kSlotCount) return false;
    ClearSlot(slot);
    ImageBuffer image;
    if (!path || !ReadImageFile(path, colourKey, image) || image.width == 0 || image.height == 0)
        return false;
    // Font slots get no mipmapped copy, and UploadImage gives them nearest filtering.
    bool font = IsFontSlot(slot);
    SpriteSlot& s = Sprites().slots[slot];
    UploadedSize size;
    if (!UploadImage(image, 0, 0, 0, 0, &s.texture, font ? nullptr : &s.mipmapTexture, normalMap,
                     font, &size)) {
        // Resets the sizes and alpha map as well, so a failed upload leaves the same empty slot as
        // a failed read.
        ClearSlot(slot);
        return false;
    }
    // The 16-bit casts hold because UploadImage caps picture sides at MaxSlotTextureSide.
    s.textureWidth = int16_t(size.textureWidth);
    s.textureHeight = int16_t(size.textureHeight);
    s.width = int16_t(size.width);
    s.height = int16_t(size.height);
    return true;
}

}  // namespace kestrel
