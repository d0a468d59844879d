// Text entry on the real test game: typing with Backspace and Enter, and numbers; lines typed
// as real X events at typing and paste speed, on a German layout, and while frames are slow.
#include "input_fixture.h"

#include <fstream>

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

// xdotool types a text at a given delay, each key pressed and released before the next (so
// doubled letters are two whole presses); the line must come back with every character.
TEST_F(InputLine, EveryKeyTypedIsKeptAtTypingAndPasteSpeed) {
    const std::string text = "Fast typing 12.5 keeps every key, 1001 balloons";
    for (int delayMs : {30, 5}) {
        SCOPED_TRACE(delayMs);
        game.reset();
        Start("inputtext 0 0 loop");
        Type(text, delayMs);
        Xdotool("key Return");
        ASSERT_TRUE(game->WaitForOutput("text [", 10)) << game->Output();
        EXPECT_EQ(Lines("text ").at(0), "[ab" + text + "]");
    }
}

TEST_F(InputLine, OverlappingKeysAllCount) {
    Start("inputtext 0 0 loop");
    Xdotool("keydown t keydown h keyup t keydown e keyup h keydown n keyup e keyup n key Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 10)) << game->Output();
    EXPECT_EQ(Lines("text ").at(0), "[abthen]");
}

// The display's keyboard layout for the life of the object; active when it could be set.
class KeyboardLayout {
public:
    explicit KeyboardLayout(const std::string& layout) {
        std::string query = RunCommand("setxkbmap -query 2>/dev/null");
        size_t at = query.find("layout:");
        if (at != std::string::npos) {
            std::istringstream line(query.substr(at + 7));
            line >> previous;
        }
        active = RunCommand("setxkbmap " + layout + " 2>/dev/null && echo set") == "set";
    }
    ~KeyboardLayout() { RunCommand("setxkbmap " + previous + " 2>/dev/null"); }
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    bool active = false;

private:
    std::string previous = "us";
};

// Z and Y trade places on a German keyboard, and its letter keys type umlauts and sharp s.
TEST_F(InputLine, AGermanLayoutTypesItsOwnLetters) {
    KeyboardLayout german("de");
    if (!german.active) GTEST_SKIP() << "setxkbmap cannot set a German layout on this display";
    Start("inputtext 0 0 loop");
    Type("Zwölf Boxkämpfer jagen Eva quer über den großen Sylter Deich, 1234!", 5);
    Xdotool("key Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 10)) << game->Output();
    EXPECT_EQ(Lines("text ").at(0), "[abZw\xF6lf Boxk\xE4mpfer jagen Eva quer \xFC" "ber den gro\xDF" "en Sylter Deich, 1234!]");
}

// A pasted burst of two lines while the game is asleep inside its frame (it reads the line only
// after the burst is all sent), or while every frame of the line takes 250 ms: both lines whole,
// the second from the keys after the first one's Enter.
TEST_F(InputLine, APasteBurstWhileFramesAreSlowKeepsEveryLine) {
    const std::string first = "The quick brown fox jumps over 2 lazy dogs 1234567890";
    const std::string second = "Second line, typed in the same burst";
    for (bool gated : {true, false}) {
        SCOPED_TRACE(gated ? "asleep in its frame" : "slow frames");
        game.reset();
        std::string gate = dir.File("gate");
        Start(gated ? "linegate " + gate + " inputtext 0 0 inputtext 0 0 loop"
                    : "framerate 4 inputtext 0 0 inputtext 0 0 loop");
        for (const std::string& line : {first, second}) {
            Type(line, 1);
            Xdotool("key Return");
        }
        if (gated) std::ofstream(gate).put('x');
        ASSERT_TRUE(game->WaitForOutput("frame 0", 20)) << game->Output();
        EXPECT_EQ(Joined("text "), "[ab" + first + "],[ab" + second + "]");
    }
}

// KeyChar, which games poll, does not give the Enter that ended a line once more while it is
// still held; the next key is its first character.
TEST_F(InputLine, TheEnterThatEndsALineIsNoNewKeyChar) {
    Start("swaps inputtext 0 0 chars loop");
    Xdotool("keydown Return");
    ASSERT_TRUE(game->WaitForOutput("text [", 10)) << game->Output();
    WaitSwaps(kSwapsPerKey);
    Xdotool("keyup Return");
    KeysOneByOne("q");
    EXPECT_EQ(Joined("char "), "113");
}

}  // namespace
}  // namespace kestrel::test
