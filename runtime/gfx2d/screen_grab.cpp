// Copying screen rectangles into sprites, and finding out how the colour key looks once
// drawn. With alpha bits in the frame buffer the alpha that drawing wrote (0 for primitives
// in the key) comes along; without, pixels showing the key colour are made transparent.
#include <GL/gl.h>
#include <GL/glext.h>

#include <new>
#include <vector>

#include "base/numbers_c.h"
#include "gfx2d/atlas_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"

namespace kestrel {
namespace {

constexpr int kProbeX = 4;
constexpr int kProbeY = 4;

// Smallest power of two of at least 32 that is not below size.
int GrabSide(int size) {
    int side = 16;
    do side *= 2;
    while (side < size);
    return side;
}

// Reads one pixel of the current drawing target (GL coordinates) as red, green, blue.
void ReadTargetPixel(int x, int y, uint8_t rgb[3]) {
    uint8_t pixel[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    for (int i = 0; i < 3; ++i) rgb[i] = pixel[i];
}

// The texture of a slot at the grab size: kept when it has that size, else made anew.
void PrepareGrabTexture(SpriteSlot& s, int textureWidth, int textureHeight) {
    if (s.texture && s.textureWidth == textureWidth && s.textureHeight == textureHeight) {
        glBindTexture(GL_TEXTURE_2D, s.texture);
        return;
    }
    if (s.texture) glDeleteTextures(1, &s.texture);
    if (s.mipmapTexture) glDeleteTextures(1, &s.mipmapTexture);
    s.texture = s.mipmapTexture = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint created = 0;
    glGenTextures(1, &created);
    s.texture = created;
    glBindTexture(GL_TEXTURE_2D, created);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

// Without alpha bits: the block is read back, key pixels become transparent black, and it is
// uploaded. Black rather than the key colour, so smoothed drawing blends no key-coloured fringe
// into the picture's edges.
bool UploadKeyedBlock(GLuint texture, int x, int bottom, int textureWidth, int textureHeight) {
    std::vector<uint8_t>& block = Render2D().grabBuffer;
    size_t bytes = size_t(textureWidth) * size_t(textureHeight) * 4;
    if (block.size() < bytes) {
        try {
            block.resize(bytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, bottom, textureWidth, textureHeight, GL_BGRA, GL_UNSIGNED_BYTE, block.data());
    uint8_t r = 0, g = 0, b = 0;
    if (ProbeKeyColour(r, g, b)) {
        for (size_t i = 0; i < bytes; i += 4)
            if (block[i] == b && block[i + 1] == g && block[i + 2] == r)
                block[i] = block[i + 1] = block[i + 2] = block[i + 3] = 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, block.data());
    return true;
}

}  // namespace

// The probe pixel sits at (4, 4) of the viewport, where the probing point is drawn. Its place
// is taken from GL's viewport, which on an off-screen surface is not where the screen's
// would be. Blending is off meanwhile, since a key point carries alpha 0 and would not show
// otherwise, and alpha is not written, so a surface's transparent pixel stays transparent.
bool ProbeKeyColour(uint8_t& red, uint8_t& green, uint8_t& blue) {
    int32_t key = Sprites().spriteColourKey;
    red = green = blue = 0;
    if (key == kNoColourKey) return false;
    if (key == 0 || !HaveGlContext()) {
        red = uint8_t(key), green = uint8_t(key >> 8), blue = uint8_t(key >> 16);
        return true;
    }
    DrawingImmediately();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    int px = viewport[0] + kProbeX, py = viewport[1] + viewport[3] - 1 - kProbeY;
    uint8_t saved[3], drawn[3];
    ReadTargetPixel(px, py, saved);
    KeepCurrentSlot keep;
    GLboolean blending = glIsEnabled(GL_BLEND);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    DrawPointAt(kProbeX, kProbeY, key);
    ReadTargetPixel(px, py, drawn);
    DrawPointAt(kProbeX, kProbeY, saved[0] | saved[1] << 8 | saved[2] << 16);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (blending) glEnable(GL_BLEND);
    red = drawn[0], green = drawn[1], blue = drawn[2];
    return true;
}

void GrabSpriteRect(int slot, int x, int y, int width, int height) {
    if (!HaveGlContext() || slot < 0 || slot >= kSlotCount || width < 1 || height < 1) return;
    int maxSize = MaxSlotTextureSide();
    if (width > maxSize || height > maxSize) return;
    int textureWidth = GrabSide(width), textureHeight = GrabSide(height);
    if (textureWidth > maxSize || textureHeight > maxSize) return;
    TexturesChanging();
    AtlasForgetSlot(slot);
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    KeepCurrentSlot keep;
    SpriteTable& sprites = Sprites();
    SpriteSlot& s = sprites.slots[slot];
    PrepareGrabTexture(s, textureWidth, textureHeight);
    int bottom = screenHeight - y - height;
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    if (alphaBits != 0)
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, bottom, width, height);
    else
        UploadKeyedBlock(s.texture, x, bottom, textureWidth, textureHeight);
    s.textureWidth = int16_t(textureWidth);
    s.textureHeight = int16_t(textureHeight);
    s.width = int16_t(width);
    s.height = int16_t(height);
    sprites.alphaMap[slot].reset();
}

// A screen rectangle, top-left corner at (x, y), becomes the sprite's picture.
void GrabSprite(double sprite, double x, double y, double width, double height) {
    int slot = 0;
    if (!SlotFromNumber(sprite, slot)) return;
    GrabSpriteRect(slot, TruncateClampedToInt(x), TruncateClampedToInt(y), TruncateClampedToInt(width),
                   TruncateClampedToInt(height));
}

}  // namespace kestrel
