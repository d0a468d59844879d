// scene: the crate turns, the red balls fade into the fog's colour the farther they stand, the
// bottom line is printed over the floor, and a click tints what it picks and nothing else.
#include <algorithm>

#include "example_fixture.h"

namespace kestrel::test {
namespace {

constexpr Rgb kSky = {150, 170, 200};
constexpr int kCrateX = 320, kCrateY = 260;
struct Spot {
    int x, y;
};
constexpr Spot kRedBalls[] = {{96, 258}, {186, 213}, {224, 193}};  // near to far, their centres
constexpr Spot kBlueBall = {544, 258};
constexpr Spot kNothing = {320, 60};
constexpr Spot kObjects[] = {{kCrateX, kCrateY}, kBlueBall, kRedBalls[0], kRedBalls[1], kRedBalls[2]};
constexpr int kSearchRadius = 8;  // around a centre: well inside the farthest ball, 19 pixels in radius
constexpr Spot kFarFloor = {320, 172};  // beyond the fog's end
constexpr Spot kNearFloor = {600, 440};
constexpr int kTextTop = 450, kTextBottom = 474, kTextRight = 200;  // around the bottom line
constexpr int kCrateRowHalf = 40, kCrateRowStep = 4;               // pixels across the crate

// The picked tint times the light, fogged or not: green well above red and blue.
bool Tinted(Rgb c) { return c.g > 40 && c.g * 10 > c.r * 13 && c.g * 10 > c.b * 13; }
int Redness(Rgb c) { return c.r - c.b; }
bool Changed(const std::vector<Rgb>& now, const std::vector<Rgb>& before) {
    return !std::equal(now.begin(), now.end(), before.begin(), before.end(), [](Rgb a, Rgb b) { return Near(a, b, 0); });
}

class Scene : public ExampleGame {
protected:
    void StartScene() {
        Start("scene", {"crate.obj", "crate.mtl", "crate.bmp", "ball.gltf", "ball.bin", "floor.obj"});
        // A window shot before its first frame is black: the sky tells a drawn frame.
        ASSERT_TRUE(ShowsSoon([&] {
            return Near(Pixel(kNothing.x, kNothing.y), kSky) && !Near(Pixel(kCrateX, kCrateY), kSky, 30);
        })) << "no sky and crate: " << Pixel(kNothing.x, kNothing.y) << " " << Pixel(kCrateX, kCrateY);
    }
    int TintedAround(Spot spot) const {
        int count = 0;
        for (int y = spot.y - kSearchRadius; y <= spot.y + kSearchRadius; ++y)
            for (int x = spot.x - kSearchRadius; x <= spot.x + kSearchRadius; ++x) count += Tinted(Pixel(x, y));
        return count;
    }
    int TintedAnywhere() const {
        int count = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) count += Tinted(Pixel(x, y));
        return count;
    }
    // The bottom line's ink: the built-in font prints near white, brighter than the lit floor.
    int InkOnTheFloor() const {
        int count = 0;
        for (int y = kTextTop; y < kTextBottom; ++y)
            for (int x = 0; x < kTextRight; ++x) count += Near(Pixel(x, y), {255, 255, 255}, 25);
        return count;
    }
    std::vector<Rgb> CrateRow() const {
        std::vector<Rgb> row;
        for (int x = kCrateX - kCrateRowHalf; x <= kCrateX + kCrateRowHalf; x += kCrateRowStep)
            row.push_back(Pixel(x, kCrateY));
        return row;
    }
};

TEST_F(Scene, TheCrateTurnsInLightAndFogUnderThe2DLayer) {
    StartScene();
    Shoot();
    const std::vector<Rgb> before = CrateRow();
    for (size_t i = 0; i + 1 < std::size(kRedBalls); ++i) {
        const Spot nearer = kRedBalls[i], farther = kRedBalls[i + 1];
        EXPECT_GT(Redness(Pixel(nearer.x, nearer.y)), Redness(Pixel(farther.x, farther.y)) + 20)
            << "ball " << i << " is no less fogged than the one behind it";
    }
    EXPECT_TRUE(Near(Pixel(kFarFloor.x, kFarFloor.y), kSky)) << "the floor far away is all fog";
    EXPECT_FALSE(Near(Pixel(kNearFloor.x, kNearFloor.y), kSky, 30)) << "the floor nearby is hardly fogged";
    EXPECT_GT(InkOnTheFloor(), 20) << "the bottom line is printed over the floor";
    EXPECT_TRUE(Near(Pixel(kTextRight + 20, kTextTop), Pixel(kNearFloor.x, kTextTop), 40))
        << "the floor shows beside the text";
    EXPECT_TRUE(ShowsSoon([&] { return Changed(CrateRow(), before); })) << "the crate stands still";
    EXPECT_EQ(TintedAnywhere(), 0);
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
}

struct PickCase {
    const char* what;
    Spot click;
    bool tints;
};

TEST_F(Scene, AClickTintsWhatItPicksAndNothingElse) {
    StartScene();
    const PickCase cases[] = {
        {"the crate", kObjects[0], true},
        {"the near blue ball", kBlueBall, true},
        {"the sky", kNothing, false},
        {"the far red ball", kRedBalls[2], true},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        Click(c.click.x, c.click.y);
        if (!c.tints) {
            EXPECT_TRUE(ShowsSoon([&] { return TintedAnywhere() == 0; }));
            continue;
        }
        EXPECT_TRUE(ShowsSoon([&] { return TintedAround(c.click) > 20; }));
        for (Spot other : kObjects)
            if (other.x != c.click.x || other.y != c.click.y)
                EXPECT_EQ(TintedAround(other), 0) << "also tinted: the object at " << other.x << "," << other.y;
    }
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
}

}  // namespace
}  // namespace kestrel::test
