// scene: the crate turns, the red balls fade into the fog's colour the farther they stand, the
// bottom line is printed over the floor, and a click tints what it picks and nothing else.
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

// The picked tint times the light, fogged or not: green well above red and blue.
bool Tinted(Rgb c) { return c.g > 40 && c.g * 10 > c.r * 13 && c.g * 10 > c.b * 13; }
int Redness(Rgb c) { return c.r - c.b; }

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
        for (int y = 450; y < 474; ++y)
            for (int x = 8; x < 200; ++x) count += Pixel(x, y).r > 230 && Pixel(x, y).g > 230 && Pixel(x, y).b > 230;
        return count;
    }
};

TEST_F(Scene, TheCrateTurnsInLightAndFogUnderThe2DLayer) {
    StartScene();
    Shoot();
    std::vector<Rgb> before;
    for (int x = kCrateX - 40; x <= kCrateX + 40; x += 4) before.push_back(Pixel(x, kCrateY));
    for (size_t i = 0; i + 1 < std::size(kRedBalls); ++i)
        EXPECT_GT(Redness(Pixel(kRedBalls[i].x, kRedBalls[i].y)), Redness(Pixel(kRedBalls[i + 1].x, kRedBalls[i + 1].y)) + 20)
            << "ball " << i << " is no less fogged than the one behind it";
    EXPECT_TRUE(Near(Pixel(320, 172), kSky)) << "the floor far away is all fog: " << Pixel(320, 172);
    EXPECT_FALSE(Near(Pixel(600, 440), kSky, 30)) << "the floor nearby is hardly fogged";
    EXPECT_GT(InkOnTheFloor(), 20) << "the bottom line is printed over the floor";
    EXPECT_TRUE(Near(Pixel(4, 470), Pixel(600, 470), 40)) << "the floor shows beside the text";
    EXPECT_TRUE(ShowsSoon([&] {
        int x = kCrateX - 40;
        for (const Rgb& was : before)
            if (!Near(Pixel(x, kCrateY), was, 12)) return true;
            else x += 4;
        return false;
    })) << "the crate stands still";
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
