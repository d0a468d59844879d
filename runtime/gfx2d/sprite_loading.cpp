// Sprite loading commands: sprites, bump textures and animations from picture files, the
// size query and the colour key.
#include <cmath>
#include <cstdint>
#include <string>

#include "gfx2d/images.h"
#include "gfx2d/frame_record_c.h"
#include "data/data_files_c.h"
#include "gfx2d/sprite_table_c.h"

namespace kestrel {
namespace {

int16_t FrameSide(double value) {
    if (!(value > -32769.0 && value < 32768.0)) return 0;
    return int16_t(value);
}

double LoadWithKey(const ValueString& path, double number, int32_t key, bool normalMap) {
    int slot = 0;
    if (!SlotFromNumber(number, slot)) return 0;
    ClearSlot(slot);
    std::string resolved;
    if (!ResolveDataFile(ImageShoebox, path.CStr(), resolved)) return 0;
    return LoadImageIntoSlot(slot, resolved.c_str(), key, normalMap) ? 1 : 0;
}

}  // namespace

// Loads a picture into a sprite slot with the sprite colour key.
double LoadSprite(const ValueString& path, double number) {
    return LoadWithKey(path, number, Sprites().spriteColourKey, false);
}

// Loads a picture as a normal map; the key is always red 255, green 0, blue 128.
double LoadBumpTexture(const ValueString& path, double number) {
    return LoadWithKey(path, number, kDefaultSpriteKey, true);
}

// Loads a sprite and, when it loaded, sets its animation frame size.
double LoadAnimation(const ValueString& path, double number, double frameWidth, double frameHeight) {
    double loaded = LoadSprite(path, number);
    int slot = 0;
    if (SlotFromNumber(number, slot) && Sprites().slots[slot].width > 0) {
        TexturesChanging();
        Sprites().slots[slot].frameWidth = FrameSide(frameWidth);
        Sprites().slots[slot].frameHeight = FrameSide(frameHeight);
    }
    return loaded;
}

// The picture size of a slot; 0 and 0 for an empty slot or a number outside the table.
void GetSpriteSize(double number, double& width, double& height) {
    int slot = 0;
    bool valid = SlotFromNumber(number, slot);
    width = valid ? Sprites().slots[slot].width : 0;
    height = valid ? Sprites().slots[slot].height : 0;
}

// Sets the sprite and the font colour key; -1 turns keying off.
void SetTransparentColour(double colour) {
    int32_t key = -1;
    if (colour >= -2147483648.0 && colour < 2147483648.0) key = int32_t(colour);
    TexturesChanging();
    Sprites().spriteColourKey = key;
    Sprites().fontColourKey = key;
}

}  // namespace kestrel
