// Text entry on the real test game: typing with Backspace and Enter, and numbers.
#include "input_fixture.h"

namespace kestrel::test {
namespace {

using InputLine = InputGame;

TEST_F(InputLine, TypedLineWithBackspaceEndsAtEnter) {
    Start("swaps inputtext 10.7 20 loop");
    KeysOneByOne("c d x BackSpace e Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 5)) << game->Output();
    EXPECT_EQ(Lines("text ").at(0), "[abcde]");
    EXPECT_TRUE(game->WaitForOutput("frame 0", 5)) << "the game goes on after the line";
}

TEST_F(InputLine, BackspaceOnAnEmptyLineKeepsItEmpty) {
    Start("swaps inputtext 0 0 loop");
    KeysOneByOne("BackSpace BackSpace BackSpace Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 5)) << game->Output();
    EXPECT_EQ(Lines("text ").at(0), "[]");
}

TEST_F(InputLine, NumbersFromTheLine) {
    Start("swaps inputnumber inputnumber inputnumber loop");
    KeysOneByOne("Return 1 2 period 5 x Return x 7 Return");
    ASSERT_TRUE(game->WaitForOutput("frame 0", 5)) << game->Output();
    EXPECT_EQ(Joined("number "), "0,12.5,0");
}

}  // namespace
}  // namespace kestrel::test
