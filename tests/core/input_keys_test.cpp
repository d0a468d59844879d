// Keys and typed characters on the real test game: held keys and quick taps, the 16-bit key
// number, the edge-triggered characters with their control-character rules, and a German
// layout that changes characters but not key numbers.
#include "input_fixture.h"

#include "core/scan_codes.h"
#include "platform/code_page.h"

namespace kestrel::test {
namespace {

using Keys = InputGame;

TEST_F(Keys, HeldKeysAndQuickTapsAreBothSeen) {
    Start("noescape keys loop");
    Hold("space");
    Xdotool("key a");  // press and release inside one frame
    Xdotool("key b key c");
    Settle();
    std::string events = Joined("");
    for (const char* key : {"57", "30", "48", "46"}) {
        EXPECT_NE(events.find(std::string("down ") + key), std::string::npos) << key << ": " << events;
        EXPECT_NE(events.find(std::string("up ") + key), std::string::npos) << key << ": " << events;
    }
    EXPECT_TRUE(game->Running());
}

TEST_F(Keys, KeyState257TestsEscapeAsCode1) {
    Start("noescape keys loop");
    Hold("Escape");
    Settle();
    EXPECT_EQ(Joined("ks257 "), "1,0");
    EXPECT_EQ(Joined("down "), "1");
}

TEST_F(Keys, ExtendedKeysUse128PlusTheirCode) {
    Start("noescape keys loop");
    Hold("Up");
    Hold("KP_Enter");
    Hold("Delete");
    Settle();
    EXPECT_EQ(Joined("down "), "200,156,211");
}

// The names a game uses for its keys are the numbers real key presses give.
TEST_F(Keys, NamedKeysReadAsTheNumbersOfTheirKeys) {
    const struct {
        const char* xKey;
        int code;
    } keys[] = {
        {"Left", kScanLeft}, {"Right", kScanRight}, {"Down", kScanDown}, {"Home", kScanHome},
        {"Prior", kScanPageUp}, {"Next", kScanPageDown}, {"Insert", kScanInsert},
        {"Return", kScanEnter}, {"space", kScanSpace}, {"Tab", kScanTab},
        {"F10", kScanF10},
        {"F12", kScanF12}, {"a", kScanA}, {"q", kScanQ}, {"z", kScanZ}, {"m", kScanM},
        {"1", kScan1}, {"0", kScan0},
    };
    Start("noescape keys loop");
    std::string expected;
    for (const auto& key : keys) {
        Hold(key.xKey, 0.05);
        expected += (expected.empty() ? "" : ",") + std::to_string(key.code);
    }
    Settle();
    EXPECT_EQ(Joined("down "), expected);
}

TEST_F(Keys, HeldLetterGivesItsCharacterOnce) {
    Start("noescape chars loop");
    Hold("a", 0.5);
    Hold("a");
    Settle();
    EXPECT_EQ(Joined("char "), "97,97") << "once per press, again after a release";
}

TEST_F(Keys, EnterAndBackspaceGiveTenAndEightOtherControlsNothing) {
    Start("noescape chars loop");
    for (const char* key : {"Return", "BackSpace", "Tab", "Escape", "Delete", "Control_L", "F1", "KP_Enter"})
        Hold(key, 0.1);
    Settle();
    EXPECT_EQ(Joined("char "), "10,8,10");
}

TEST_F(Keys, ShiftGivesTheShiftedCharacter) {
    Start("noescape chars loop");
    Hold("shift+a", 0.1);
    Hold("shift+1", 0.1);
    Hold("b", 0.1);
    Settle();
    EXPECT_EQ(Joined("char "), "65,33,98");
}

TEST_F(Keys, GermanLayoutGivesWindows1252CharactersAtUnchangedKeyNumbers) {
    Start("noescape keys chars loop");
    ASSERT_EQ(RunCommand("setxkbmap de && echo ok"), "ok");  // the map lasts while the game is connected
    // The display outlives this test: whatever happens below, the next test gets the US map.
    struct UsLayoutAfterwards {
        ~UsLayoutAfterwards() { RunCommand("setxkbmap us"); }
    } restore;
    SleepSeconds(0.3);
    Hold("adiaeresis", 0.1);
    Hold("z", 0.1);
    Hold("shift+odiaeresis", 0.1);
    Hold("ssharp", 0.1);
    Hold("EuroSign", 0.1);  // AltGr + e
    Settle();
    EXPECT_EQ(Joined("char "), "228,122,214,223,128");
    std::string downs = Joined("down ");
    EXPECT_NE(downs.find("40"), std::string::npos) << downs;   // the key right of L
    EXPECT_NE(downs.find("21"), std::string::npos) << downs;   // Z sits where US has Y
}

TEST(KeyText, CodePointsToWindows1252) {
    const struct {
        const char* utf8;
        int byte;
    } cases[] = {
        {"a", 'a'}, {"\xC3\xA4", 0xE4}, {"\xC3\x9F", 0xDF}, {"\xE2\x82\xAC", 0x80},
        {"\xC5\xA0", 0x8A}, {"\xE2\x80\x94", 0x97}, {"\xC4\x80", 0},  // A with macron: none
        {"\xD1\x84", 0}, {"\xF0\x9F\x98\x80", 0}, {"", 0}, {"\xC3", 0}, {"\xFF", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Cp1252FromUtf8(c.utf8), c.byte) << c.utf8;
    EXPECT_EQ(platform::Cp1252TextFromUtf8("Pad \xC3\xBC \xE2\x82\xAC \xD1\x84"), "Pad \xFC \x80 ?");
}

}  // namespace
}  // namespace kestrel::test
