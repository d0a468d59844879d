// Pixel-exact collision over sprites loaded into a real GL context: bounding boxes, shared
// edges, transparent parts, the texture's upside-down rows, animation frames, alpha maps.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gfx2d/collision.h"
#include "gfx2d/collision_c.h"
#include "gfx2d/images.h"
#include "gfx2d/sprite_table_c.h"
#include "image_fixtures.h"
#include "support/process.h"

namespace kestrel {
namespace {

constexpr uint32_t kKey = 0xFF0080;  // the default sprite key: transparent
constexpr uint32_t kInk = 0x336699;

enum Sprite { kSolid = 1, kTopHalf, kRightHalf, kSheet, kDot, kSpare };

class Collision : public test::GlTest {
protected:
    // Loads a sprite drawn as text rows ('#' opaque, '.' transparent).
    void Load(int number, const std::vector<std::string>& picture) {
        int w = int(picture[0].size()), h = int(picture.size());
        std::vector<uint32_t> rgb;
        for (const std::string& row : picture)
            for (char c : row) rgb.push_back(c == '#' ? kInk : kKey);
        test::BmpFile bmp;
        bmp.width = w;
        bmp.height = h;
        bmp.rows = test::Rows24(w, h, rgb);
        std::string path = dir.File("sprite" + std::to_string(number) + ".bmp");
        test::WriteFile(path, bmp.Bytes());
        ASSERT_EQ(LoadSprite(path.c_str(), number), 1);
    }
    static std::vector<std::string> Filled(int w, int h, char c = '#') {
        return std::vector<std::string>(size_t(h), std::string(size_t(w), c));
    }
    void SetUp() override {
        test::GlTest::SetUp();
        Load(kSolid, Filled(10, 10));
        std::vector<std::string> top = Filled(10, 10, '.');
        for (int y = 0; y < 5; ++y) top[y] = std::string(10, '#');
        Load(kTopHalf, top);
        std::vector<std::string> right = Filled(10, 10, '.');
        for (std::string& row : right) row.replace(5, 5, "#####");
        Load(kRightHalf, right);
    }
    void TearDown() override {
        for (int n = kSolid; n <= kSpare; ++n) ClearSlot(n);
    }
    test::TempDir dir;
};

TEST_F(Collision, SharedEdgesDoNotTouchOverlapsDo) {
    struct Case {
        double x2, y2, expected;
    };
    const Case cases[] = {
        {10, 0, 0}, {9, 0, 1}, {0, 10, 0}, {0, 9, 1}, {-10, 0, 0}, {-9, -9, 1},
        {10, 10, 0}, {9, 9, 1}, {9.9, 0, 1},  // positions are truncated
        {-9.9, 0, 1}, {100, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteCollision(kSolid, 0, 0, kSolid, c.x2, c.y2), c.expected) << c.x2 << "," << c.y2;
}

TEST_F(Collision, TransparentPixelsNeverTouchAndRowsAreNotUpsideDown) {
    struct Case {
        int sprite;
        double x2, y2, expected;
    };
    const Case cases[] = {
        {kTopHalf, 0, 5, 0},   // a solid sprite over the transparent bottom half only
        {kTopHalf, 0, 4, 1},   // reaching the last opaque row
        {kTopHalf, 0, -9, 1},
        {kRightHalf, -5, 0, 0},  // over the transparent left half only
        {kRightHalf, -4, 0, 1},
        {kRightHalf, 9, 9, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteCollision(c.sprite, 0, 0, kSolid, c.x2, c.y2), c.expected)
            << c.sprite << " against solid at " << c.x2 << "," << c.y2;
    EXPECT_EQ(SpriteCollision(kTopHalf, 0, 0, kTopHalf, 0, 5), 0);
    EXPECT_EQ(SpriteCollision(kTopHalf, 0, 0, kRightHalf, 0, 0), 1);
    EXPECT_EQ(SpriteCollision(kTopHalf, 0, 5, kRightHalf, 5, 0), 0);
}

TEST_F(Collision, ALonePixelIsFoundWhateverItsRowAndColumnParity) {
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            std::vector<std::string> dot = Filled(4, 4, '.');
            dot[1 + y][1 + x] = '#';
            Load(kDot, dot);
            EXPECT_EQ(SpriteCollision(kDot, 0, 0, kSolid, -6, -6), 1) << x << "," << y;
            // The solid sprite stops one pixel short of the dot, to the left or above.
            EXPECT_EQ(SpriteCollision(kDot, 0, 0, kSolid, x - 9, 0), 0) << x << "," << y;
            EXPECT_EQ(SpriteCollision(kDot, 0, 0, kSolid, 0, y - 9), 0) << x << "," << y;
        }
}

TEST_F(Collision, AnimationFramesCollideAtTheirOwnPositions) {
    // 2 x 2 frames of 6 x 4: frame 0 solid, frame 1 empty, frame 2 right half, frame 3 a
    // single pixel at its bottom-right corner.
    std::vector<std::string> sheet = {
        "######......", "######......", "######......", "######......",
        "...###......", "...###......", "...###......", "...###.....#",
    };
    Load(kSheet, sheet);
    Sprites().slots[kSheet].frameWidth = 6;
    Sprites().slots[kSheet].frameHeight = 4;
    struct Case {
        double frame, x2, y2, expected;
    };
    const Case cases[] = {
        {0, 5, 3, 1},   {0, 6, 0, 0},     // a frame is 6 x 4, not the whole sheet
        {1, 0, 0, 0},   {2, -7, 0, 0},    // over the transparent left half of frame 2
        {2, -6, 0, 1},  {3, -4, -6, 1},   // the solid sprite's corner over the lone pixel
        {3, -5, -6, 0}, {3, -4, -7, 0},
        {4, 0, 0, 0},   {5, 0, 0, 0},     // beyond the sheet's rows: outside the picture
        {-1, 0, 0, 0},  {1e12, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnimCollision(kSheet, c.frame, 0, 0, kSolid, 0, c.x2, c.y2), c.expected)
            << "frame " << c.frame << " against solid at " << c.x2 << "," << c.y2;
        EXPECT_EQ(AnimCollision(kSolid, 0, c.x2, c.y2, kSheet, c.frame, 0, 0), c.expected)
            << "swapped, frame " << c.frame;
    }
    // A sprite without a frame size takes part as a whole.
    EXPECT_EQ(AnimCollision(kSolid, 3, 0, 0, kSolid, 7, 9, 9), 1);
}

TEST_F(Collision, TexelsOutsideThePictureAreNeverConsulted) {
    // Make the padding of a 10 x 10 picture's 16 x 16 texture fully opaque.
    std::vector<uint8_t> opaque(16 * 16 * 4, 255);
    Load(kSpare, Filled(10, 10, '.'));
    glBindTexture(GL_TEXTURE_2D, Sprites().slots[kSpare].texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, opaque.data());
    Sprites().slots[kSpare].frameWidth = 10;
    Sprites().slots[kSpare].frameHeight = 10;
    for (double frame : {0.0, 1.0, -1.0, 2.0})  // all but frame 0 lie past the picture's edge
        EXPECT_EQ(AnimCollision(kSpare, frame, 0, 0, kSolid, 0, 0, 0), frame == 0 ? 1 : 0) << frame;
}

TEST_F(Collision, AlphaMapsAreMadeOnDemandAndFollowNewPictures) {
    EXPECT_FALSE(Sprites().alphaMap[kSolid]);
    EXPECT_EQ(SpriteCollision(kSolid, 0, 0, kTopHalf, 0, 0), 1);
    ASSERT_TRUE(Sprites().alphaMap[kSolid]);
    EXPECT_EQ(Sprites().alphaMap[kSolid][0], 255);  // 16 x 16 bytes, texture row 0 first
    EXPECT_EQ(Sprites().alphaMap[kSolid][10], 0);   // padding
    Load(kSolid, Filled(10, 10, '.'));              // reloading clears the slot and its map
    EXPECT_FALSE(Sprites().alphaMap[kSolid]);
    EXPECT_EQ(SpriteCollision(kSolid, 0, 0, kTopHalf, 0, 0), 0);
    Load(kSolid, Filled(40, 3));  // a bigger texture in the same slot
    EXPECT_EQ(SpriteCollision(kSolid, 0, 0, kTopHalf, 30, 0), 1);
}

TEST_F(Collision, BadNumbersEmptySlotsAndWildPositionsGiveNoContact) {
    const double nan = std::nan("");
    EXPECT_EQ(SpriteCollision(-1, 0, 0, kSolid, 0, 0), 0);
    EXPECT_EQ(SpriteCollision(kSolid, 0, 0, 70000, 0, 0), 0);
    EXPECT_EQ(SpriteCollision(kSolid, 0, 0, nan, 0, 0), 0);
    EXPECT_EQ(SpriteCollision(kSolid, 0, 0, kSpare, 0, 0), 0);  // empty slot
    EXPECT_EQ(AnimCollision(kSpare, 0, 0, 0, kSolid, 0, 0, 0), 0);
    EXPECT_EQ(SpriteCollision(kSolid, 1e300, 0, kSolid, 1e300, 0), 1);  // both clamped alike
    EXPECT_EQ(SpriteCollision(kSolid, -1e300, 0, kSolid, 1e300, 0), 0);
    EXPECT_EQ(SpriteCollision(kSolid, nan, nan, kSolid, 0, 0), 1);       // NaN reads as 0
}

}  // namespace
}  // namespace kestrel
