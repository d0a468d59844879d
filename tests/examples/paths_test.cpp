// paths: a click sets the goal, the path shows at once and the token walks it to the end; a
// click on a wall finds no way.
#include "example_fixture.h"

namespace kestrel::test {
namespace {

constexpr int kCell = 32;
constexpr Rgb kToken = {50, 100, 230}, kPathMark = {255, 255, 0};

int Centre(int cell) { return cell * kCell + kCell / 2; }

class Paths : public ExampleGame {
protected:
    bool TokenAt(int column, int row) const { return Near(Pixel(Centre(column), Centre(row)), kToken); }
    // The status line: the long hint reaches this far right, "No way there." does not.
    bool LongHintShown() const {
        for (int x = 300; x < 420; ++x)
            for (int y = 456; y < 468; ++y)
                if (Pixel(x, y).r > 150) return true;
        return false;
    }
};

TEST_F(Paths, TheTokenWalksToTheClickedTileAndAWallHasNoWay) {
    Start("paths", {"tiles.bmp", "token.bmp"});
    ASSERT_TRUE(ShowsSoon([&] { return TokenAt(1, 1); })) << Pixel(Centre(1), Centre(1));
    EXPECT_TRUE(LongHintShown());

    Click(Centre(18), Centre(12));
    EXPECT_TRUE(ShowsSoon([&] { return Near(Pixel(Centre(18), Centre(12)), kPathMark); }))
        << "the path ends on the goal";
    EXPECT_TRUE(ShowsSoon([&] { return TokenAt(18, 12); })) << "the token arrives";
    EXPECT_FALSE(TokenAt(1, 1));

    Click(Centre(0), Centre(0));
    EXPECT_TRUE(ShowsSoon([&] { return !LongHintShown(); })) << "a wall is out of reach";
    EXPECT_TRUE(TokenAt(18, 12)) << "the token stays";
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
}

}  // namespace
}  // namespace kestrel::test
