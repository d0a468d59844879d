// Text entry on the real test game: typing with Backspace and Enter, and numbers.
#include "input_fixture.h"

namespace kestrel::test {
namespace {

using InputLine = InputGame;

TEST_F(InputLine, TypedLineWithBackspaceEndsAtEnter) {
    Start("inputtext 10.7 20 loop");
    Xdotool("type --delay 60 cdx");
    Xdotool("key --delay 60 BackSpace e Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 5)) << game->Output();
    EXPECT_EQ(Lines("text ").at(0), "[abcde]");
    EXPECT_TRUE(game->WaitForOutput("frame 0", 5)) << "the game goes on after the line";
}

TEST_F(InputLine, BackspaceOnAnEmptyLineKeepsItEmpty) {
    Start("inputtext 0 0 loop");
    Xdotool("key --delay 60 BackSpace BackSpace BackSpace Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 5)) << game->Output();
    EXPECT_EQ(Lines("text ").at(0), "[]");
}

TEST_F(InputLine, NumbersFromTheLine) {
    Start("inputnumber inputnumber inputnumber loop");
    Xdotool("key Return");
    ASSERT_TRUE(game->WaitForOutput("number ", 5)) << game->Output();
    Xdotool("type --delay 60 12.5x");
    Xdotool("key Return");
    SleepSeconds(0.3);
    Xdotool("type --delay 60 x7");
    Xdotool("key Return");
    ASSERT_TRUE(game->WaitForOutput("frame 0", 5)) << game->Output();
    EXPECT_EQ(Joined("number "), "0,12.5,0");
}

}  // namespace
}  // namespace kestrel::test
