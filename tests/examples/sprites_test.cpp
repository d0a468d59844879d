// The sprites game, with its pictures beside it and (data-archive) packed in an archive: the
// walker shows, walks with the arrow keys and touches the boulder pixel for pixel.
#include <filesystem>

#include "example_fixture.h"

namespace kestrel::test {
namespace {

// The walker's body at its start, a corner of the boulder's box where only the touch marker
// draws, and the floor.
constexpr int kBodyX = 136, kBodyY = 238;
constexpr int kRockCornerX = 558, kRockCornerY = 206;
constexpr Rgb kFloor = {24, 28, 52}, kTouchMarker = {220, 40, 40};

bool IsBody(Rgb c) { return c.r > 200 && c.g > 100 && c.g < 200 && c.b < 80; }

struct Layout {
    const char* example;
    std::vector<std::string> files;
};
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.example; }

class SpritesGame : public ExampleGame, public ::testing::WithParamInterface<Layout> {};

TEST_P(SpritesGame, WalksWithTheArrowsAndTouchesTheBoulder) {
    Start(GetParam().example, GetParam().files);
    ASSERT_TRUE(ShowsSoon([&] { return IsBody(Pixel(kBodyX, kBodyY)); })) << Pixel(kBodyX, kBodyY);
    EXPECT_TRUE(Near(Pixel(kRockCornerX, kRockCornerY), kFloor)) << "no touch yet";

    // Walking right ends at the screen's edge, where the walker overlaps the boulder.
    KeyDown("Right");
    EXPECT_TRUE(ShowsSoon([&] { return Near(Pixel(kRockCornerX, kRockCornerY), kTouchMarker); }));
    KeyUp("Right");
    EXPECT_FALSE(IsBody(Pixel(kBodyX, kBodyY))) << "the walker left its start";

    KeyDown("Left");
    EXPECT_TRUE(ShowsSoon([&] { return Near(Pixel(kRockCornerX, kRockCornerY), kFloor); }))
        << "walking away ends the touch";
    KeyUp("Left");
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SpritesGame,
    ::testing::Values(Layout{"sprites", {"walk.bmp", "rock.bmp", "star.bmp"}},
                      Layout{"data-archive", {"pictures.sbx"}}),
    [](const ::testing::TestParamInfo<Layout>& info) {
        return std::string(info.param.example) == "sprites" ? "PicturesBeside" : "PicturesInAnArchive";
    });

// The archive's entries are unpacked one at a time into the temporary folder, and the last
// copy goes when the program ends.
TEST_F(ExampleGame, DataArchiveLeavesNoUnpackedCopyBehind) {
    Start("data-archive", {"pictures.sbx"});
    ASSERT_TRUE(ShowsSoon([&] { return IsBody(Pixel(kBodyX, kBodyY)); }));
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("sbx", 0), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace kestrel::test
