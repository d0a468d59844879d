// The mouse on the real test game: the hidden pointer's own position moved by relative
// motion and kept inside the window, movement repeated within a frame, wheel and clicks,
// and the shown pointer following the system cursor.
#include "input_fixture.h"

namespace kestrel::test {
namespace {

using Mouse = InputGame;

TEST_F(Mouse, HiddenPointerMovesByRelativeMotionAndStaysInTheWindow) {
    Start("mouse setmouse 100 100 loop");
    Xdotool("mousemove_relative 50 30");
    Settle();
    EXPECT_EQ(Lines("mouse ").back(), "150 130 0 0");
    Xdotool("mousemove_relative -- -5000 -5000");
    Settle();
    EXPECT_EQ(Lines("mouse ").back(), "0 0 0 0");
    Xdotool("mousemove_relative 10 20");  // from the clamped position, not from -4850
    Settle();
    EXPECT_EQ(Lines("mouse ").back(), "10 20 0 0");
    Xdotool("mousemove_relative 5000 5000");
    Settle();
    EXPECT_EQ(Lines("mouse ").back(), "639 479 0 0");

    int sumX = 0, sumY = 0;
    for (const std::string& move : Lines("move ")) {
        std::istringstream in(move);
        int dx = 0, dy = 0;
        in >> dx >> dy;
        sumX += dx;
        sumY += dy;
    }
    EXPECT_EQ(sumX, 50 - 5000 + 10 + 5000);
    EXPECT_EQ(sumY, 30 - 5000 + 20 + 5000);
    EXPECT_TRUE(Lines("mismatch").empty()) << "two readings in one frame differed";
}

TEST_F(Mouse, WheelAndQuickClicksAreSeen) {
    Start("mouse loop");
    Xdotool("click 4");
    Settle();
    Xdotool("click 5");
    Settle();
    Xdotool("click 1");  // down and up between two frames
    Settle();
    Xdotool("mousedown 3 sleep 0.3 mouseup 3");
    Settle();
    EXPECT_EQ(Joined("wheel "), "1,-1");
    std::vector<std::string> states = Lines("mouse ");
    ASSERT_GE(states.size(), 5u);
    auto buttons = [&](size_t i) { return states[i].substr(states[i].find(' ', states[i].find(' ') + 1) + 1); };
    EXPECT_EQ(buttons(states.size() - 4), "1 0");
    EXPECT_EQ(buttons(states.size() - 3), "0 0");
    EXPECT_EQ(buttons(states.size() - 2), "0 1");
    EXPECT_EQ(buttons(states.size() - 1), "0 0");
}

TEST_F(Mouse, ShownPointerFollowsTheSystemCursor) {
    Start("mouse showpointer loop");
    Xdotool("mousemove --window " + window + " 200 120");
    Settle();
    EXPECT_EQ(Lines("mouse ").back(), "200 120 0 0");
    Xdotool("mousemove --window " + window + " 230 100");
    Settle();
    EXPECT_EQ(Lines("move ").back(), "30 -20");
    EXPECT_EQ(Lines("mouse ").back(), "230 100 0 0");
}

}  // namespace
}  // namespace kestrel::test
