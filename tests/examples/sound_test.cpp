// sound: clicks played through SDL's disk driver, read back from the file it writes. A click
// on the left plays on the left, one on the right on the right, and the wheel turns it down;
// the music plays.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "example_fixture.h"

namespace kestrel::test {
namespace {

constexpr int kLoud = 50;                    // a sample beyond this is the blip, not silence
constexpr size_t kBlipFrames = 3000;         // a little less than the blip's 0.15 s at 22050 Hz
constexpr int kBarX = 610, kBarTop = 60, kBarHeight = 300;
constexpr Rgb kBarFilled = {0x40, 0xD0, 0x40};

struct Stereo {
    double left = 0, right = 0;   // energy of each side
    int peak = 0;
};

class Sound : public ExampleGame {
protected:
    std::string Played() const { return ReadFile(dir.File("played.raw")); }

    // The energy of the first blip that starts at or after byte `from` of the disk output.
    bool BlipAfter(size_t from, Stereo& blip) const {
        const std::string bytes = Played();
        size_t frames = bytes.size() / 4, first = from / 4;
        auto side = [&](size_t frame, int channel) {
            int16_t v;
            std::memcpy(&v, bytes.data() + frame * 4 + channel * 2, 2);
            return int(v);
        };
        while (first < frames && std::abs(side(first, 0)) < kLoud && std::abs(side(first, 1)) < kLoud) ++first;
        if (first + kBlipFrames > frames) return false;
        blip = {};
        for (size_t f = first; f < first + kBlipFrames; ++f) {
            blip.left += double(side(f, 0)) * side(f, 0);
            blip.right += double(side(f, 1)) * side(f, 1);
            blip.peak = std::max({blip.peak, std::abs(side(f, 0)), std::abs(side(f, 1))});
        }
        return true;
    }

    // The volume the bar shows, 0 .. 1.
    double BarVolume() const {
        int filled = 0;
        for (int y = kBarTop; y < kBarTop + kBarHeight; ++y) filled += Near(Pixel(kBarX, y), kBarFilled);
        return double(filled) / kBarHeight;
    }

    Stereo ClickAndListen(int x, int y) {
        const size_t before = Played().size();
        Click(x, y);
        Stereo blip;
        EXPECT_TRUE(HappensSoon([&] { return BlipAfter(before, blip); })) << "a blip after the click at " << x;
        return blip;
    }
};

TEST_F(Sound, ClicksArePannedToThePointerAndTheWheelTurnsThemDown) {
    Start("sound", {"blip.wav", "tune.wav"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.File("played.raw")});
    ASSERT_TRUE(ShowsSoon([&] { return BarVolume() == 1; })) << "full volume";

    const Stereo left = ClickAndListen(4, 240);
    EXPECT_GT(left.left, 10 * left.right);
    const Stereo right = ClickAndListen(636, 240);
    EXPECT_GT(right.right, 10 * right.left);

    // Wheel steps towards the user turn it down, 5 dB a step (steps within one frame count once).
    MoveMouse(320, 240);
    Xdotool("click --repeat 6 --delay 100 5");
    ASSERT_TRUE(ShowsSoon([&] { return BarVolume() < 1; }));
    SleepSeconds(0.5);
    Shoot();
    const double volume = BarVolume(), gain = std::pow(10, -(1 - volume) * 100 / 20);
    EXPECT_LE(volume, 0.95);
    EXPECT_GE(volume, 0.7);
    // In the middle each side gets between half and all of what the near side got at the edge.
    const Stereo quiet = ClickAndListen(320, 240);
    EXPECT_LE(quiet.peak, left.peak * gain * 1.1) << "volume " << volume;
    EXPECT_GE(quiet.peak, left.peak * gain * 0.5) << "volume " << volume;
    EXPECT_EQ(EndWithEscape(), 0) << game->Output();
    // The music plays into a silent output under the disk driver; a file it could not play
    // would be named in the error log.
    EXPECT_EQ(ReadFile(tmp.File("ErrorLog.txt")).find("tune.wav"), std::string::npos);
}

}  // namespace
}  // namespace kestrel::test
