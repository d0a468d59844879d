// network: two copies of the game side by side on the display, one hosting and the other joining;
// each player's moves show on the other's screen, and the coin the guest takes scores on both.
// The join by address runs on 127.0.0.1; the search for games, a broadcast, runs only between
// two network namespaces the test makes.
#include <memory>

#include "example_fixture.h"
#include "support/namespaces.h"

namespace kestrel::test {
namespace {

constexpr int kSide = 24;
constexpr int kHostX = 80, kGuestX = 536, kStartY = 208;   // the squares' starts
constexpr int kCoinCentreX = 320, kCoinCentreY = 220;      // the first coin's
constexpr int kGuestPipX = 628, kPipY = 12;                // the guest's first point
constexpr int kMenuLineY = 44, kFoundLineY = 184;          // the menu's first line, the first game found
constexpr int kFieldBottom = 440;
constexpr Rgb kHostBlue = {0x30, 0x70, 0xF0}, kGuestOrange = {0xF0, 0x80, 0x30}, kCoinYellow = {0xF0, 0xE0, 0x40};
constexpr Rgb kField = {0x10, 0x20, 0x18};

struct Player {
    std::unique_ptr<ChildProcess> process;
    std::string window;
};

class Network : public ExampleGame {
protected:
    void TearDown() override {
        for (const char* name : {"host", "guest"})
            if (HasFailure()) ADD_FAILURE() << "the " << name << " said:\n" << ReadFile(dir.File(std::string(name) + ".txt"));
    }

    // A copy of the game (run under `prefix`, e.g. in a namespace), its window moved to x, which
    // the fixture's keys and screenshots then go to.
    Player Launch(const std::string& name, int x, const std::vector<std::string>& prefix = {}) {
        RunCommand("cp -n " + std::string(EXAMPLES_DIR) + "/network/network " + dir.path() + "/");
        std::vector<std::string> argv = prefix;
        argv.push_back(dir.File("network"));
        Player player;
        player.process = std::make_unique<ChildProcess>(
            argv, std::vector<std::string>{"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0", "TMPDIR=" + tmp.path()},
            dir.File(name + ".txt"));
        player.window = FindWindow(player.process->pid(), kPatienceSeconds);
        Use(player);
        EXPECT_TRUE(ShowsSoon([&] { return MenuShown(); })) << name << " shows its menu";
        RunCommand("xdotool windowmove --sync " + window + " " + std::to_string(x) + " 0");
        return player;
    }
    void Use(const Player& player) { window = player.window; }

    bool TextInRow(int y) const {
        for (int x = 40; x < 400; ++x)
            if (Pixel(x, y).r > 150) return true;
        return false;
    }
    bool MenuShown() const { return TextInRow(kMenuLineY); }   // it goes while the game hosts or joins
    void HostOn(const Player& host) {
        Use(host);
        Tap("h");
        EXPECT_TRUE(ShowsSoon([&] { return !MenuShown(); })) << "hosting";
    }
    bool SquareAt(int x, int y, Rgb colour) const { return Near(Pixel(x + kSide / 2, y + kSide / 2), colour); }
    // Somewhere below y in the column of a square that started at x (it may walk on to the edge).
    bool SquareBelow(int x, int y, Rgb colour) const {
        for (int row = y; row < kFieldBottom; ++row)
            if (Near(Pixel(x + kSide / 2, row), colour)) return true;
        return false;
    }
    bool Playing() {
        return ShowsSoon([&] { return SquareAt(kHostX, kStartY, kHostBlue) && SquareAt(kGuestX, kStartY, kGuestOrange); });
    }
    // Holds the key until the screen of `watcher` shows what it waits for.
    bool HoldUntil(const Player& mover, const std::string& key, const Player& watcher, const std::function<bool()>& seen) {
        Use(mover);
        KeyDown(key);
        Use(watcher);
        bool shown = ShowsSoon(seen);
        KeyUp(key);
        return shown;
    }
    int EndWithEscape(const Player& player) {
        Use(player);
        Tap("Escape");
        return player.process->WaitExit(20);
    }
};

TEST_F(Network, AGuestJoinsByAddressAndBothSeeTheMovesAndTheScore) {
    Player host = Launch("host", 0), guest = Launch("guest", 640);
    HostOn(host);
    Use(guest);
    Tap("j");
    for (const char* key : {"1", "2", "7", "period", "0", "period", "0", "period", "1", "Return"}) Tap(key);
    for (const Player* screen : {&guest, &host}) {
        Use(*screen);
        ASSERT_TRUE(Playing()) << "both squares at their starts on the " << (screen == &host ? "host" : "guest");
        EXPECT_TRUE(Near(Pixel(kCoinCentreX, kCoinCentreY), kCoinYellow)) << "the first coin";
    }

    // The guest walks into the coin: the host judges it, and the point shows on both screens.
    EXPECT_TRUE(HoldUntil(guest, "Left", host, [&] { return Near(Pixel(kGuestPipX, kPipY), kGuestOrange); }));
    Use(guest);
    EXPECT_TRUE(ShowsSoon([&] { return Near(Pixel(kGuestPipX, kPipY), kGuestOrange); })) << "the guest's point";
    EXPECT_TRUE(HoldUntil(host, "Down", guest, [&] { return SquareBelow(kHostX, kStartY + 2 * kSide, kHostBlue); }))
        << "the host's move on the guest's screen";

    EXPECT_EQ(EndWithEscape(guest), 0);
    Use(host);
    EXPECT_TRUE(ShowsSoon([&] { return Near(Pixel(kGuestPipX, kPipY), kField); })) << "the host waits for another";
    EXPECT_EQ(EndWithEscape(host), 0);
}

TEST_F(Network, AGuestFindsTheHostOnTheLocalNetwork) {
    Namespaces namespaces(2);
    if (!namespaces.ready || !namespaces.Link()) GTEST_SKIP() << "cannot make network namespaces here (needs root and ip netns)";
    Player host = Launch("host", 0, namespaces.In(0)), guest = Launch("guest", 640, namespaces.In(1));
    HostOn(host);
    Use(guest);
    Tap("f");
    ASSERT_TRUE(ShowsSoon([&] { return TextInRow(kFoundLineY); })) << "the host in the list";
    Tap("1");
    for (const Player* screen : {&guest, &host}) {
        Use(*screen);
        EXPECT_TRUE(Playing()) << "joined the game found";
    }
    EXPECT_EQ(EndWithEscape(guest), 0);
    EXPECT_EQ(EndWithEscape(host), 0);
}

}  // namespace
}  // namespace kestrel::test
