// Pixel-exact collision of two sprites, or of one animation frame of each: the bounding
// rectangles are intersected, then the alpha maps are compared over the intersection.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "gfx2d/collision.h"
#include "gfx2d/collision_c.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"

namespace kestrel {
namespace {

// Positions and frame numbers beyond this are clamped; far enough that no sprite reaches.
constexpr double kMaxCoordinate = double(int64_t(1) << 40);

// What an alpha map was read from. A slot that got a new texture (a grab, a surface) since
// then has its map read again instead of indexing an old map with the new sizes.
struct AlphaSource {
    uint32_t texture = 0;
    int16_t width = 0, height = 0;
};
std::unique_ptr<AlphaSource[]> alphaSources;

AlphaSource& SourceOf(int slot) {
    if (!alphaSources) alphaSources.reset(new AlphaSource[kSlotCount]);
    return alphaSources[slot];
}

int64_t Whole(double value) {
    if (std::isnan(value)) return 0;
    return int64_t(std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
}

// Level 0 of the texture must have the size the slot records, or reading it would overrun.
bool TextureHasSize(GLuint texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return w == width && h == height;
}

std::unique_ptr<uint8_t[]> ReadAlpha(const SpriteSlot& s) {
    GLint bound = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    std::unique_ptr<uint8_t[]> map;
    if (TextureHasSize(s.texture, s.textureWidth, s.textureHeight)) {
        map.reset(new (std::nothrow) uint8_t[size_t(s.textureWidth) * size_t(s.textureHeight)]);
        if (map) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, map.get());
            glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        }
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return map;
}

struct Rect {
    int64_t left, top, right, bottom;
};

// Overlap of two w x h boxes at (x1, y1) and (x2, y2); false when they do not even share
// an edge (a shared edge gives an empty rectangle, which holds no pixel).
bool Overlap(int64_t x1, int64_t y1, int64_t w1, int64_t h1, int64_t x2, int64_t y2, int64_t w2,
             int64_t h2, Rect& out) {
    out.right = std::min(x1 + w1, x2 + w2);
    out.left = std::max(x1, x2);
    if (out.right < out.left) return false;
    out.bottom = std::min(y1 + h1, y2 + h2);
    out.top = std::max(y1, y2);
    return out.bottom >= out.top;
}

// Pixels of the placed picture that its alpha map holds.
Rect PictureArea(const PlacedSprite& p, const SpriteSlot& s) {
    int64_t width = std::min(s.width, s.textureWidth);
    int64_t firstRow = std::max(0, s.height - s.textureHeight);  // texture row height - 1 - row
    return {p.x, p.y + firstRow, p.x + width, p.y + s.height};
}

Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// One animation frame's rectangle in its sheet; the whole picture without a frame size.
struct FrameArea {
    int64_t offsetX = 0, offsetY = 0, width = 0, height = 0;
};

FrameArea FrameOf(const SpriteSlot& s, int64_t frame) {
    FrameArea area{0, 0, s.width, s.height};
    if (s.frameWidth == 0) return area;
    // A frame wider than the sheet still makes one column rather than a division by zero.
    int64_t perRow = std::max<int64_t>(s.width / s.frameWidth, 1);
    area.offsetX = int64_t(s.frameWidth) * (frame % perRow);
    area.offsetY = (frame / perRow) * s.frameHeight;
    area.width = s.frameWidth;
    area.height = s.frameHeight;
    return area;
}

}  // namespace

const uint8_t* AlphaMapOf(int slot) {
    if (slot < 0 || slot >= kSlotCount || !HaveGlContext()) return nullptr;
    SpriteTable& sprites = Sprites();
    const SpriteSlot& s = sprites.slots[slot];
    if (s.texture == 0 || s.textureWidth < 1 || s.textureHeight < 1) return nullptr;
    std::unique_ptr<uint8_t[]>& map = sprites.alphaMap[slot];
    AlphaSource& source = SourceOf(slot);
    bool current = source.texture == s.texture && source.width == s.textureWidth &&
                   source.height == s.textureHeight;
    if (map && current) return map.get();
    map = ReadAlpha(s);
    source = map ? AlphaSource{s.texture, s.textureWidth, s.textureHeight} : AlphaSource{};
    return map.get();
}

bool PixelOverlap(const PlacedSprite& a, const PlacedSprite& b, int64_t left, int64_t top,
                  int64_t right, int64_t bottom) {
    const uint8_t* mapA = AlphaMapOf(a.slot);
    const uint8_t* mapB = AlphaMapOf(b.slot);
    if (!mapA || !mapB) return false;
    const SpriteSlot& sa = Sprites().slots[a.slot];
    const SpriteSlot& sb = Sprites().slots[b.slot];
    Rect area = Intersect(Intersect({left, top, right, bottom}, PictureArea(a, sa)), PictureArea(b, sb));
    // Every other row and column first: a contact between larger opaque parts shows up after
    // about a quarter of the rectangle.
    for (int rowPhase = 0; rowPhase < 2; ++rowPhase) {
        for (int columnPhase = 0; columnPhase < 2; ++columnPhase) {
            for (int64_t y = area.top + rowPhase; y < area.bottom; y += 2) {
                const uint8_t* rowA = mapA + size_t(sa.height - 1 - (y - a.y)) * size_t(sa.textureWidth);
                const uint8_t* rowB = mapB + size_t(sb.height - 1 - (y - b.y)) * size_t(sb.textureWidth);
                for (int64_t x = area.left + columnPhase; x < area.right; x += 2)
                    if (rowA[x - a.x] && rowB[x - b.x]) return true;
            }
        }
    }
    return false;
}

// 1 when two sprites at their positions share a pixel that is visible in both.
double SpriteCollision(double sprite1, double x1, double y1, double sprite2, double x2, double y2) {
    int slot1 = 0, slot2 = 0;
    if (!SlotFromNumber(sprite1, slot1) || !SlotFromNumber(sprite2, slot2)) return 0;
    const SpriteSlot& s1 = Sprites().slots[slot1];
    const SpriteSlot& s2 = Sprites().slots[slot2];
    PlacedSprite a{slot1, Whole(x1), Whole(y1)}, b{slot2, Whole(x2), Whole(y2)};
    Rect r;
    if (!Overlap(a.x, a.y, s1.width, s1.height, b.x, b.y, s2.width, s2.height, r)) return 0;
    return PixelOverlap(a, b, r.left, r.top, r.right, r.bottom) ? 1 : 0;
}

// The same for one animation frame of each sprite, each frame at its given position.
double AnimCollision(double sprite1, double frame1, double x1, double y1, double sprite2,
                     double frame2, double x2, double y2) {
    int slot1 = 0, slot2 = 0;
    if (!SlotFromNumber(sprite1, slot1) || !SlotFromNumber(sprite2, slot2)) return 0;
    FrameArea f1 = FrameOf(Sprites().slots[slot1], Whole(frame1));
    FrameArea f2 = FrameOf(Sprites().slots[slot2], Whole(frame2));
    int64_t px1 = Whole(x1), py1 = Whole(y1), px2 = Whole(x2), py2 = Whole(y2);
    Rect r;
    if (!Overlap(px1, py1, f1.width, f1.height, px2, py2, f2.width, f2.height, r)) return 0;
    PlacedSprite a{slot1, px1 - f1.offsetX, py1 - f1.offsetY};
    PlacedSprite b{slot2, px2 - f2.offsetX, py2 - f2.offsetY};
    return PixelOverlap(a, b, r.left, r.top, r.right, r.bottom) ? 1 : 0;
}

}  // namespace kestrel
