// surfaces: the background picture, the off-screen canvas, the grabbed quarter shown small, a
// screenshot saved with S and the cross-fade to the other background with B.
#include "example_fixture.h"

namespace kestrel::test {
namespace {

constexpr int kSkyX = 620, kSkyY = 20;           // nothing is drawn over the sky here
constexpr int kCanvasX = 50, kCanvasY = 50;      // a corner of the canvas the spokes never reach
constexpr int kMirrorX = 440, kMirrorY = 300;    // the top-left quarter, at half size
constexpr Rgb kCanvasFill = {0x14, 0x20, 0x40};

class Surfaces : public ExampleGame {
protected:
    Rgb PictureAt(const std::string& file, int x, int y) {
        ImageBuffer picture;
        EXPECT_TRUE(ReadImageFile(dir.File(file).c_str(), kNoColourKey, picture)) << file;
        return picture.width > x && picture.height > y ? PixelOf(picture, x, y) : Rgb{-99, -99, -99};
    }
};

TEST_F(Surfaces, CanvasMirrorScreenshotAndCrossFade) {
    Start("surfaces", {"day.bmp", "dusk.bmp", "star.bmp"});
    const Rgb day = PictureAt("day.bmp", kSkyX, kSkyY), dusk = PictureAt("dusk.bmp", kSkyX, kSkyY);
    ASSERT_FALSE(Near(day, dusk));
    ASSERT_TRUE(ShowsSoon([&] { return Near(Pixel(kSkyX, kSkyY), day, 3); })) << Pixel(kSkyX, kSkyY);
    EXPECT_TRUE(Near(Pixel(kCanvasX, kCanvasY), kCanvasFill, 3)) << Pixel(kCanvasX, kCanvasY);
    EXPECT_TRUE(Near(Pixel(kMirrorX + kCanvasX / 2, kMirrorY + kCanvasY / 2), kCanvasFill))
        << Pixel(kMirrorX + kCanvasX / 2, kMirrorY + kCanvasY / 2);

    Tap("s");
    ImageBuffer saved;
    ASSERT_TRUE(HappensSoon([&] { return ReadImageFile(dir.File("shot.png").c_str(), kNoColourKey, saved); }));
    EXPECT_EQ(saved.width, 640);
    EXPECT_EQ(saved.height, 480);
    EXPECT_TRUE(Near(PixelOf(saved, kSkyX, kSkyY), day, 3)) << PixelOf(saved, kSkyX, kSkyY);
    EXPECT_TRUE(Near(PixelOf(saved, kCanvasX, kCanvasY), kCanvasFill, 3));

    Tap("b");
    // The fade ends on the new picture, and the game draws over it again.
    EXPECT_TRUE(ShowsSoon([&] {
        return Near(Pixel(kSkyX, kSkyY), dusk, 3) && Near(Pixel(kCanvasX, kCanvasY), kCanvasFill, 3);
    })) << Pixel(kSkyX, kSkyY);
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
}

}  // namespace
}  // namespace kestrel::test
