// Sound effects played through SDL's disk audio driver: the file it writes holds exactly what
// the device played, and is read back and checked sample by sample. The WAV fixtures are made
// here. Sounds that must line up start under the device lock, so that they begin in the same
// mixed buffer; what a test does in the middle of a sound happens under the lock as well, on
// a sound more than a second long. Waits are bounded and nothing is timed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "media/sound.h"
#include "media/sound_c.h"
#include "platform/audio.h"
#include "support/faults.h"
#include "support/process.h"

namespace kestrel {
namespace {

using platform::AudioSampleType;

// The device rate asked of the disk driver and checked in OpenDisk; also the default rate of the
// WAV fixtures.
constexpr int kRate = 22050;
// WaitUntil gives up and returns false after this many seconds.
constexpr double kWaitBoundSeconds = 30;  // only a broken device thread takes this long
// NaN and infinity are fed to slot, pan, volume and voice arguments to check how each is limited
// or refused.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Writes the low `bytes` bytes of `value`, least significant first; higher bytes are dropped. For
// example, 0x1234 with 2 bytes gives 0x34, 0x12.
void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(uint8_t(value >> (8 * i)));
}

// By default, 16-bit integer PCM, mono, at kRate.
struct WavLayout {
    int channels = 1;
    int rate = kRate;
    int bits = 16;
    bool isFloat = false;
};

// A WAV file; `samples` are interleaved and on the 16-bit scale whatever the file's format.
std::string WavFile(const WavLayout& layout, const std::vector<double>& samples) {
    std::string data;
    for (double s : samples) {
        if (layout.isFloat) {
            // Float samples are scaled to -1..1: 16384 becomes 0.5.
            float value = float(s / 32768);
            uint32_t bits = 0;
            std::memcpy(&bits, &value, 4);
            PutLe(data, bits, 4);
        } else if (layout.bits == 8) {
            // 8-bit WAV is unsigned around 128. For example, 20000/256 rounds to 78 and is stored
            // as 206. The cap at 127 keeps 32767, which rounds to 128, inside the byte.
            data += char(uint8_t(std::min(127L, std::lround(s / 256)) + 128));
        } else {
            // Rounded to int16, then reinterpreted as uint16, so negative samples are written in
            // two's complement.
            PutLe(data, uint16_t(int16_t(std::lround(s))), 2);
        }
    }
    // Bytes per frame. For example, float stereo is 2 * 32 / 8 = 8.
    int blockAlign = layout.channels * layout.bits / 8;
    std::string out = "RIFF";
    // 36 = 4 ("WAVE") + 8 (format chunk header) + 16 (format chunk) + 8 (data chunk header).
    PutLe(out, 36 + data.size(), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    // Format tag 3 is IEEE float and 1 is integer PCM.
    PutLe(out, layout.isFloat ? 3 : 1, 2);
    PutLe(out, uint64_t(layout.channels), 2);
    PutLe(out, uint64_t(layout.rate), 4);
    PutLe(out, uint64_t(layout.rate * blockAlign), 4);
    PutLe(out, uint64_t(blockAlign), 2);
    PutLe(out, uint64_t(layout.bits), 2);
    out += "data";
    PutLe(out, data.size(), 4);
    return out + data;
}

std::vector<double> Constant(int frames, double value) { return std::vector<double>(size_t(frames), value); }

// 1, 2, 3 ... 1000, 1, 2 ...: each frame tells which part of the sound it is.
int RampValue(int frame) { return 1 + frame % 1000; }

// Values never reach 0, so no ramp frame reads as silence, and each frame's value gives its place
// modulo 1000.
std::vector<double> Ramp(int frames) {
    std::vector<double> out;
    for (int i = 0; i < frames; ++i) out.push_back(RampValue(i));
    return out;
}

// A 441 Hz cosine, left and right amplitudes apart (mono takes the left).
std::vector<double> Tone(int frames, int channels, int rate, double left, double right) {
    // The frequency is 441 Hz at any `rate`: at 22050 Hz one period is 50 frames. The wave starts
    // at its peak, cos 0 = 1.
    std::vector<double> out;
    for (int i = 0; i < frames; ++i) {
        double wave = std::cos(2 * M_PI * 441 * i / rate);
        out.push_back(left * wave);
        if (channels == 2) out.push_back(right * wave);
    }
    return out;
}

// One played frame, both sides on the 16-bit scale.
struct Frame {
    int left = 0;
    int right = 0;
    bool Silent() const { return left == 0 && right == 0; }
    bool operator==(const Frame& o) const { return left == o.left && right == o.right; }
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
    return out << "(" << f.left << ", " << f.right << ")";
}

// A mono sound at centre pan and unit volume is expected to give the same value on both sides.
std::vector<Frame> Mono(const std::vector<int>& values) {
    std::vector<Frame> out;
    for (int v : values) out.push_back({v, v});
    return out;
}

// The played frames from the first sounding one on, trailing silence cut.
std::vector<Frame> Sounding(const std::vector<Frame>& played) {
    // An all-silent input gives an empty result. Silence between sounding frames is kept.
    size_t first = 0, end = played.size();
    while (first < end && played[first].Silent()) ++first;
    while (end > first && played[end - 1].Silent()) --end;
    return {played.begin() + long(first), played.begin() + long(end)};
}

// Compares frame by frame and reports only the first difference.
void ExpectFrames(const std::vector<Frame>& actual, const std::vector<Frame>& expected) {
    // A size mismatch is reported, and the shorter length's frames are still compared.
    EXPECT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
        if (!(actual[i] == expected[i])) {
            ADD_FAILURE() << "frame " << i << ": " << actual[i] << ", expected " << expected[i];
            return;
        }
}

// `side` picks the left or right member. The result is the largest absolute value, or 0 for no
// frames.
int Peak(const std::vector<Frame>& frames, int Frame::*side) {
    int peak = 0;
    for (const Frame& f : frames) peak = std::max(peak, std::abs(f.*side));
    return peak;
}

// Stretches of equal frames, the silent ones left out.
struct Stretch {
    // The repeated frame, and how many times it repeats in a row.
    Frame frame;
    size_t count = 0;
    bool operator==(const Stretch& o) const { return frame == o.frame && count == o.count; }
};

std::ostream& operator<<(std::ostream& out, const Stretch& r) { return out << r.count << " x " << r.frame; }

// Equal neighbours grow the last run. A silent frame starts no run but still breaks one, so two
// equal sounds with silence between them give two stretches. A run is only extended after a
// sounding frame pushed it, so `runs.back()` always exists there.
std::vector<Stretch> SoundingRuns(const std::vector<Frame>& played) {
    std::vector<Stretch> runs;
    for (size_t i = 0; i < played.size(); ++i) {
        if (i > 0 && played[i] == played[i - 1]) {
            if (!played[i].Silent()) ++runs.back().count;
        } else if (!played[i].Silent()) {
            runs.push_back({played[i], 1});
        }
    }
    return runs;
}

// Polls every millisecond. `done` is checked before the deadline, so a condition that already
// holds returns true at once; false means the bound passed.
bool WaitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWaitBoundSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// While held, the mixer does not run: plays made meanwhile start in the same buffer.
struct DeviceLock {
    // Lock and unlock pair up through the object's lifetime; copying is deleted, so each lock is
    // released exactly once.
    DeviceLock() { platform::AudioLock(); }
    ~DeviceLock() { platform::AudioUnlock(); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
};

// A voice's play position as the mixer counts it. The tests read a value above 0 as "its mixing
// has begun".
uint32_t FramesMixed(int slot, int voice) { return SoundDevice->mixer.Position(SlotVoice(slot, voice)); }

// SetUp saves the three SDL variables the tests change, and TearDown puts them back. Each test
// opens its own device through OpenDisk, or sets up its own case.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Saved& s : saved) {
            const char* value = std::getenv(s.name);
            s.had = value != nullptr;
            if (value) s.value = value;
        }
    }
    void TearDown() override {
        // Releases the device and clears the image archive path before the environment is
        // restored.
        ReleaseSound();
        SetShoeboxPath(ImageShoebox, "");
        for (const Saved& s : saved) {
            // A variable absent at SetUp is unset again, not left empty.
            if (s.had) setenv(s.name, s.value.c_str(), 1);
            else unsetenv(s.name);
        }
    }

    // A fresh disk device; the driver runs at the pace of real time, so the file stays small.
    void OpenDisk() {
        // Any device from an earlier case is released first, so every OpenDisk, including those in
        // case loops, opens a new one.
        ReleaseSound();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        // Removes any delay setting left in the environment, so it cannot change the driver's
        // pace.
        unsetenv("SDL_DISKAUDIODELAY");
        InitSound();
        ASSERT_NE(SoundDevice, nullptr);
        // The disk driver plays the format asked for; reading the file back relies on it.
        ASSERT_EQ(SoundDevice->format.type, AudioSampleType::S16);
        ASSERT_EQ(SoundDevice->format.channels, 2);
        ASSERT_EQ(SoundDevice->format.sampleRate, kRate);
    }

    // Closes the device and reads back everything it played.
    std::vector<Frame> Played() {
        // Releasing the device first closes it, so the file is complete. Each 4 bytes are one
        // frame, two int16 in native order; a trailing partial frame is dropped.
        ReleaseSound();
        std::string bytes = test::ReadFile(output);
        std::vector<Frame> frames(bytes.size() / 4);
        for (size_t i = 0; i < frames.size(); ++i) {
            int16_t side[2];
            std::memcpy(side, bytes.data() + 4 * i, 4);
            frames[i] = {side[0], side[1]};
        }
        return frames;
    }

    // Writes `bytes` into the test's folder and returns the path.
    std::string Sound(const std::string& name, const std::string& bytes) {
        std::string path = dir.File(name);
        test::WriteFile(path, bytes);
        return path;
    }
    std::string MonoSound(const std::string& name, const std::vector<double>& samples) {
        return Sound(name, WavFile(WavLayout{}, samples));
    }

    // `channel` is slot * 256 + voice, as PlaySound returns it; a timeout fails with the channel
    // in the message.
    void WaitSilent(double channel) {
        EXPECT_TRUE(WaitUntil([channel] { return SoundPlaying(channel) == 0; })) << channel;
    }
    static bool WaitUntilMixed(int slot, int voice) {
        return WaitUntil([=] { return FramesMixed(slot, voice) > 0; });
    }

    struct Saved {
        const char* name;
        bool had = false;
        std::string value;
    };
    // The same three variables OpenDisk and the tests set.
    Saved saved[3] = {{"SDL_AUDIODRIVER"}, {"SDL_DISKAUDIOFILE"}, {"SDL_DISKAUDIODELAY"}};
    test::TempTmpdir tmpdir;  // the error log goes here
    test::TempDir dir;
    // The file the disk driver writes and Played reads back.
    std::string output = dir.File("played.raw");
};

// Every case is a tone of about 0.1 s at its own rate, with amplitude 20000 on the left and 10000
// on the right. It must come out at the device rate with the same length and levels.
TEST_F(SoundTest, TonesPlayForTheirLengthInEveryFormat) {
    struct Case {
        const char* what;
        WavLayout layout;
        int frames;
    };
    const Case cases[] = {
        {"16-bit mono", {1, 22050, 16, false}, 2205},
        {"16-bit stereo", {2, 22050, 16, false}, 2205},
        {"8-bit mono at 11025 Hz", {1, 11025, 8, false}, 1103},
        {"float stereo at 44100 Hz", {2, 44100, 32, true}, 4410},
        {"16-bit stereo at 48000 Hz", {2, 48000, 16, false}, 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenDisk();
        std::string path = Sound("tone.wav", WavFile(c.layout, Tone(c.frames, c.layout.channels, c.layout.rate, 20000, 10000)));
        // Slot 0 with one voice; 1 means loaded.
        ASSERT_EQ(LoadSound(path.c_str(), 0, 1), 1);
        // Channel 0 is slot 0, voice 0.
        EXPECT_EQ(PlaySound(0, 0, 1), 0);
        WaitSilent(0);
        std::vector<Frame> tone = Sounding(Played());
        // The length at the device rate. For example, 4410 frames at 44100 Hz give 2205, and 1103
        // at 11025 Hz give 2206.
        double frames = std::floor(double(c.frames) * kRate / c.layout.rate + 0.5);
        EXPECT_NEAR(double(tone.size()), frames, 2) << "the ends of a cosine may round to silence";
        // Away from the ends, where resampling rings: within 2% (8-bit steps, interpolation).
        std::vector<Frame> middle(tone.begin() + long(tone.size() / 4), tone.begin() + long(tone.size() * 3 / 4));
        // A mono file carries only the left amplitude, so its right side is expected at 20000 too.
        double right = c.layout.channels == 2 ? 10000 : 20000;
        // 400 is 2% of 20000.
        EXPECT_NEAR(Peak(middle, &Frame::left), 20000, 400);
        EXPECT_NEAR(Peak(middle, &Frame::right), right, right * 0.02);
        if (c.layout.channels == 1) {
            bool sidesEqual = true;
            for (const Frame& f : tone) sidesEqual = sidesEqual && f.left == f.right;
            EXPECT_TRUE(sidesEqual) << "a mono sound plays the same on both sides";
        }
    }
}

TEST_F(SoundTest, VolumeAndPanSetTheGainOfEachSide) {
    // Expected amplitude is kLevel * 10^(dB/20). For example, -50 dB gives about 94.9, checked
    // within 1, and -20 dB gives 3000, checked within 30. The cases show volume 0.5 and pan -0.5
    // each taking 50 dB off, NaN pan acting as centre, and NaN volume as silence.
    constexpr double kSilent = -1000;  // no sound at all on that side
    struct Case {
        double pan, volume;
        double leftDb, rightDb;
    };
    const Case cases[] = {
        {0, 1, 0, 0},         {-1, 1, 0, kSilent},    {1, 1, kSilent, 0},
        {0, 0.5, -50, -50},   {-0.5, 1, 0, -50},      {0.25, 0.8, -45, -20},
        {-0.6, 0.5, -50, kSilent},  // -110 dB on the right is past silence
        {0, 0, kSilent, kSilent},   {-3, 2, 0, kSilent},  // limited to -1 and 1
        {kNaN, 1, 0, 0},      {0, kNaN, kSilent, kSilent},
    };
    constexpr double kLevel = 30000;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pan " << c.pan << ", volume " << c.volume);
        OpenDisk();
        // 1102 frames at 22050 Hz is about 50 ms, at the constant level 30000.
        ASSERT_EQ(LoadSound(MonoSound("level.wav", Constant(1102, kLevel)).c_str(), 0, 1), 1);
        EXPECT_EQ(PlaySound(0, c.pan, c.volume), 0);
        WaitSilent(0);
        std::vector<Frame> played = Played();
        // Each pair is a side, chosen by pointer to member, and its expected level in dB.
        for (auto [side, db] : {std::pair{&Frame::left, c.leftDb}, std::pair{&Frame::right, c.rightDb}}) {
            double expected = db == kSilent ? 0 : kLevel * std::pow(10.0, db / 20);
            // 1% of the expected amplitude, and at least the one step lost to truncation.
            EXPECT_NEAR(Peak(played, side), expected, std::max(1.0, expected * 0.01))
                << (side == &Frame::left ? "left" : "right");
        }
    }
}

// Slots 0 and 1 have one voice each; slots 2 and 3 have two. Each phase starts its plays under the
// lock and waits for them to end before the next. The phases sum to 1000+3000 = 4000, then 1000
// alone, then 30000+30000 = 60000 clipped to 32767, and -60000 clipped to -32768.
TEST_F(SoundTest, OverlappingVoicesAddAndSaturate) {
    OpenDisk();
    ASSERT_EQ(LoadSound(MonoSound("long.wav", Constant(2000, 1000)).c_str(), 0, 1), 1);
    ASSERT_EQ(LoadSound(MonoSound("short.wav", Constant(1000, 3000)).c_str(), 1, 1), 1);
    ASSERT_EQ(LoadSound(MonoSound("high.wav", Constant(500, 30000)).c_str(), 2, 2), 1);
    ASSERT_EQ(LoadSound(MonoSound("low.wav", Constant(500, -30000)).c_str(), 3, 2), 1);
    for (int slot : {0, 2, 3}) {
        {
            DeviceLock hold;
            if (slot == 0) {
                EXPECT_EQ(PlaySound(0, 0, 1), 0);
                // Slot 1, voice 0, is channel 256.
                EXPECT_EQ(PlaySound(1, 0, 1), 256);
            } else {
                // The second play of a two-voice slot takes voice 1, so the same sound plays twice
                // at once.
                EXPECT_EQ(PlaySound(slot, 0, 1), slot * 256);
                EXPECT_EQ(PlaySound(slot, 0, 1), slot * 256 + 1);
            }
        }
        WaitSilent(slot * 256);
        WaitSilent(slot * 256 + 1);
    }
    // Clipped at the ends of the 16-bit range rather than wrapped around.
    std::vector<Stretch> expected = {{{4000, 4000}, 1000}, {{1000, 1000}, 1000},
                                     {{32767, 32767}, 500}, {{-32768, -32768}, 500}};
    EXPECT_EQ(SoundingRuns(Played()), expected);
}

std::vector<Frame> RampFrames(size_t count) {
    std::vector<int> values;
    for (size_t i = 0; i < count; ++i) values.push_back(RampValue(int(i)));
    return Mono(values);
}

// The ramp lasts 30000 frames, about 1.36 s, so the refused plays happen mid-sound. The recorded
// position and the wait after it show that the sound kept going past them instead of restarting.
TEST_F(SoundTest, SingleVoiceIsNotRestartedWhileSounding) {
    OpenDisk();
    ASSERT_EQ(LoadSound(MonoSound("ramp.wav", Ramp(30000)).c_str(), 0, 1), 1);
    ASSERT_EQ(PlaySound(0, 0, 1), 0);
    ASSERT_TRUE(WaitUntilMixed(0, 0));
    uint32_t mixedBefore = 0;
    {
        DeviceLock hold;
        mixedBefore = FramesMixed(0, 0);
        ASSERT_EQ(SoundPlaying(0), 1);
        EXPECT_EQ(PlaySound(0, 0, 1), -1);
        // Slot 0.7 truncates to slot 0, so this too is refused.
        EXPECT_EQ(PlaySound(0.7, -1, 0.2), -1);
    }
    ASSERT_TRUE(WaitUntil([&] { return FramesMixed(0, 0) > mixedBefore; }));
    StopAllSounds();
    // One unbroken ramp from its start that went on past the refused plays.
    std::vector<Frame> played = Sounding(Played());
    // More frames than were mixed at the refusal, and all in ramp order, so there was no restart.
    EXPECT_GT(played.size(), mixedBefore);
    ExpectFrames(played, RampFrames(played.size()));
}

// All three voices start in one buffer. The fourth play, mid-sound, returns voice 0 and restarts
// it from frame 0. For example, with restartAt 4096, frame 4096 is 2*97 + 1 = 195.
TEST_F(SoundTest, ThreeVoicesTakeTurnsAndTheFourthPlayRestartsTheFirst) {
    OpenDisk();
    constexpr int kFrames = 22050;
    ASSERT_EQ(LoadSound(MonoSound("ramp.wav", Ramp(kFrames)).c_str(), 5, 3), 1);
    {
        DeviceLock hold;
        EXPECT_EQ(PlaySound(5, 0, 1), 5 * 256 + 0);
        EXPECT_EQ(PlaySound(5, 0, 1), 5 * 256 + 1);
        EXPECT_EQ(PlaySound(5, 0, 1), 5 * 256 + 2);
    }
    ASSERT_TRUE(WaitUntilMixed(5, 0));
    int restartAt = 0;
    {
        DeviceLock hold;
        restartAt = int(FramesMixed(5, 0));
        for (int voice = 0; voice < 3; ++voice) ASSERT_EQ(SoundPlaying(5 * 256 + voice), 1) << voice;
        // Only voices 0 to 2 exist in this slot.
        EXPECT_EQ(SoundPlaying(5 * 256 + 3), 0) << "the slot has no fourth voice";
        EXPECT_EQ(PlaySound(5, 0, 1), 5 * 256 + 0);
    }
    for (int voice = 0; voice < 3; ++voice) WaitSilent(5 * 256 + voice);
    std::vector<int> expected;
    for (int i = 0; i < restartAt + kFrames; ++i)
        expected.push_back((i < kFrames ? 2 * RampValue(i) : 0) +
                           (i < restartAt ? RampValue(i) : RampValue(i - restartAt)));
    ExpectFrames(Sounding(Played()), Mono(expected));
}

// One voice of slot 0 and two of slot 1 play the same ramp, so the sum is 3 times it. After
// StopAllSounds under the lock, the marker follows directly, and a later play of slot 0 starts
// again at the ramp's first frame.
TEST_F(SoundTest, StopAllSoundsSilencesAtOnceAndRewinds) {
    OpenDisk();
    constexpr int kMarkerFrames = 500;
    ASSERT_EQ(LoadSound(MonoSound("one.wav", Ramp(30000)).c_str(), 0, 1), 1);
    ASSERT_EQ(LoadSound(MonoSound("two.wav", Ramp(30000)).c_str(), 1, 2), 1);
    ASSERT_EQ(LoadSound(MonoSound("marker.wav", Constant(kMarkerFrames, 5000)).c_str(), 2, 1), 1);
    {
        DeviceLock hold;
        EXPECT_EQ(PlaySound(0, 0, 1), 0);
        EXPECT_EQ(PlaySound(1, 0, 1), 256);
        EXPECT_EQ(PlaySound(1, 0, 1), 257);
    }
    ASSERT_TRUE(WaitUntilMixed(0, 0));
    int stoppedAt = 0;
    {
        DeviceLock hold;
        stoppedAt = int(FramesMixed(0, 0));
        ASSERT_EQ(SoundPlaying(0), 1);
        StopAllSounds();
        for (int channel : {0, 256, 257}) EXPECT_EQ(SoundPlaying(channel), 0) << channel;
        EXPECT_EQ(PlaySound(2, 0, 1), 512);  // starts the next mixed buffer
    }
    WaitSilent(512);
    ASSERT_EQ(PlaySound(0, 0, 1), 0);
    ASSERT_TRUE(WaitUntilMixed(0, 0));
    StopAllSounds();

    std::vector<Frame> played = Sounding(Played());
    std::vector<int> expected;
    for (int i = 0; i < stoppedAt; ++i) expected.push_back(3 * RampValue(i));
    expected.insert(expected.end(), kMarkerFrames, 5000);
    // Strictly greater, since the replay comes after the expected part.
    ASSERT_GT(played.size(), expected.size());
    ExpectFrames({played.begin(), played.begin() + long(expected.size())}, Mono(expected));
    // Sounding drops the silence between the marker and the replay.
    std::vector<Frame> replay = Sounding({played.begin() + long(expected.size()), played.end()});
    EXPECT_FALSE(replay.empty());
    ExpectFrames(replay, RampFrames(replay.size()));  // from the start, as stopped voices are rewound
}

TEST_F(SoundTest, FinishedSoundIsSilentOnlyAfterItsLengthAndPlaysAgainFromItsStart) {
    OpenDisk();
    constexpr int kFrames = 3000;
    // Slot 9 has two voices, yet the second play gets voice 0 again once the first has finished.
    ASSERT_EQ(LoadSound(MonoSound("ramp.wav", Ramp(kFrames)).c_str(), 9, 2), 1);
    ASSERT_EQ(PlaySound(9, 0, 1), 9 * 256);
    WaitSilent(9 * 256);
    ASSERT_EQ(PlaySound(9, 0, 1), 9 * 256) << "the current voice is free again";
    WaitSilent(9 * 256);
    // Every silent frame is dropped, not just those at the ends. This removes only the gap between
    // the plays, since ramp values are never 0.
    std::vector<Frame> sounding;
    for (const Frame& f : Played())
        if (!f.Silent()) sounding.push_back(f);
    std::vector<Frame> twice = RampFrames(kFrames);
    twice.insert(twice.end(), twice.begin(), twice.end());
    ExpectFrames(sounding, twice);
}

// Slot numbers truncate toward zero and are limited to 127 above. Negative, NaN and overflowing
// values below zero are refused. Channel numbers are not limited: anything past an existing slot
// and voice reads as not playing.
TEST_F(SoundTest, SlotNumbersTruncateAndStopAt127) {
    OpenDisk();
    std::string path = MonoSound("ramp.wav", Ramp(30000));
    ASSERT_EQ(LoadSound(path.c_str(), 200, 1), 1);
    EXPECT_EQ(SoundSlots()[127].voiceCount, 1);
    EXPECT_EQ(SoundSlots()[127].path, path);
    EXPECT_EQ(SoundSlots()[200].voiceCount, 0);
    ASSERT_EQ(LoadSound(path.c_str(), 0.9, 1), 1);
    {
        DeviceLock hold;
        // Slot 200 plays as slot 127, channel 127 * 256 = 32512.
        EXPECT_EQ(PlaySound(200, 0, 1), 127 * 256);
        EXPECT_EQ(PlaySound(kInf, 0, 1), -1) << "slot 127 again, its one voice busy";
        // The channel truncates too, to 32512.
        EXPECT_EQ(SoundPlaying(127 * 256 + 0.9), 1);
        // -0.5 truncates to 0, and slot 0's voice is free, so channel 0 is returned.
        EXPECT_EQ(PlaySound(-0.5, 0, 1), 0) << "truncates to slot 0";
    }
    for (double slot : {-1.0, -1e300, -kInf, kNaN}) {
        EXPECT_EQ(LoadSound(path.c_str(), slot, 1), 0) << slot;
        EXPECT_EQ(PlaySound(slot, 0, 1), -1) << slot;
        EXPECT_EQ(SoundPlaying(slot), 0) << slot;
    }
    EXPECT_EQ(SoundSlots()[0].voiceCount, 1) << "a refused slot number touches no slot";
    // Channel 1 is voice 1 of a one-voice slot; 127*256+4 is a voice the slot lacks; 128*256 is
    // past slot 127.
    for (double channel : {1.0, 127 * 256 + 4.0, 128 * 256.0, 1e300, kInf})
        EXPECT_EQ(SoundPlaying(channel), 0) << channel;

    struct VoiceCase {
        double voices;
        int loaded;
    };
    // Voice counts truncate and are kept within 1 to 4. For example, 2.9 gives 2, 9 gives 4, and
    // 0, -5 and NaN give 1.
    for (VoiceCase c : {VoiceCase{0, 1}, {2.9, 2}, {9, 4}, {-5, 1}, {kNaN, 1}, {kInf, 4}}) {
        EXPECT_EQ(LoadSound(path.c_str(), 3, c.voices), 1) << c.voices;
        EXPECT_EQ(SoundSlots()[3].voiceCount, c.loaded) << c.voices;
    }
}

// Before each bad load, slot 4 holds a good sound that is playing. A failed load must stop it and
// empty the slot, so a later play is refused.
TEST_F(SoundTest, FilesThatAreNoSoundLoadNothingAndEmptyTheSlot) {
    OpenDisk();
    std::string good = MonoSound("good.wav", Ramp(30000));
    // 100 samples make a 44-byte header and 200 data bytes. Cutting at 60 bytes leaves 16 of the
    // 200 declared; cutting at 30 ends inside the format chunk.
    std::string wav = WavFile(WavLayout{}, Ramp(100));
    WavLayout threeChannels;
    threeChannels.channels = 3;
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", dir.File("missing.wav")},
        {"empty name", ""},
        {"a folder", dir.path()},
        {"text", Sound("text.wav", "just some text, no RIFF")},
        {"empty file", Sound("empty.wav", "")},
        {"data cut short", Sound("short.wav", wav.substr(0, 60))},
        {"cut inside the header", Sound("cut.wav", wav.substr(0, 30))},
        {"three channels", Sound("three.wav", WavFile(threeChannels, Ramp(300)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(LoadSound(good.c_str(), 4, 2), 1);
        ASSERT_EQ(PlaySound(4, 0, 1), 4 * 256);
        EXPECT_EQ(LoadSound(c.path.c_str(), 4, 2), 0);
        EXPECT_EQ(SoundPlaying(4 * 256), 0) << "what the slot held was stopped";
        EXPECT_EQ(SoundSlots()[4].voiceCount, 0);
        EXPECT_EQ(SoundSlots()[4].path, "");
        EXPECT_EQ(PlaySound(4, 0, 1), -1);
    }
}

// The archive entry is "BEEP.WAV" and is asked for as "sfx\\beep.wav". The match ignores case and
// the folder part, and the slot records an unpacked copy.
TEST_F(SoundTest, SoundInTheArchiveLoads) {
    OpenDisk();
    std::string wav = WavFile(WavLayout{}, Constant(700, 1234));
    std::vector<uint8_t> archive;
    ASSERT_TRUE(BuildShoeboxArchive({{"BEEP.WAV", {wav.begin(), wav.end()}}}, false, archive));
    std::string archivePath = Sound("sounds.sbx", {archive.begin(), archive.end()});
    SetShoeboxPath(ImageShoebox, archivePath.c_str());
    ASSERT_EQ(LoadSound("sfx\\beep.wav", 6, 1), 1);
    EXPECT_EQ(SoundSlots()[6].path.rfind(tmpdir.path(), 0), 0u) << "the copy unpacked into TMPDIR";
    ASSERT_EQ(PlaySound(6, 0, 1), 6 * 256);
    WaitSilent(6 * 256);
    std::vector<Stretch> expected = {{{1234, 1234}, 700}};
    EXPECT_EQ(SoundingRuns(Played()), expected);
}

// Two ways to have no device. Every command then gives its failure answer, and StopAllSounds and
// ReleaseSound still run. The log must hold exactly one line, ending in CRLF.
TEST_F(SoundTest, WithoutADeviceEveryCommandGivesItsFailureAnswer) {
    std::string path = MonoSound("ramp.wav", Ramp(100));
    struct Case {
        const char* driver;
        std::string file;
    };
    const Case cases[] = {
        {"no-such-driver", output},
        {"disk", dir.File("no/such/folder/played.raw")},  // the driver starts, the device cannot open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // Emptied first, so the log holds only this case's lines.
        std::string log = tmpdir.File("ErrorLog.txt");
        test::WriteFile(log, "");
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", c.file.c_str(), 1);
        InitSound();
        EXPECT_EQ(SoundDevice, nullptr);
        EXPECT_EQ(LoadSound(path.c_str(), 0, 1), 0);
        EXPECT_EQ(SoundSlots()[0].voiceCount, 0);
        EXPECT_EQ(PlaySound(0, 0, 1), -1);
        EXPECT_EQ(SoundPlaying(0), 0);
        StopAllSounds();
        ReleaseSound();
        std::string text = test::ReadFile(log);
        EXPECT_EQ(text.rfind("No sound device: ", 0), 0u) << text;
        // The first CRLF is also the last two bytes, so the text is one line.
        EXPECT_EQ(text.find("\r\n"), text.size() - 2) << "one line: " << text;
    }
}

// Without a sound card, ALSA's own complaints stay off standard error; the error log's one
// "No sound device" line says it.
TEST_F(SoundTest, WithoutASoundCardStandardErrorStaysQuiet) {
    std::string log = tmpdir.File("ErrorLog.txt"), captured = dir.File("stderr.txt");
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    // Flushed before the redirect, so earlier output goes to the real standard error and not into
    // the capture.
    std::fflush(stderr);
    int savedError = dup(2);
    int capture = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(capture, 0);
    dup2(capture, 2);
    InitSound();
    // Anything InitSound left buffered is flushed into the capture before standard error is
    // restored.
    std::fflush(stderr);
    dup2(savedError, 2);
    close(savedError);
    close(capture);
    // A device that opened means this machine has a card, and the check does not apply.
    if (SoundDevice) GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(test::ReadFile(captured), "");
    EXPECT_EQ(test::ReadFile(log).rfind("No sound device: ", 0), 0u) << test::ReadFile(log);
}

// Memory that runs out while a large sound is read ends the program with runtime error 7 and
// its log line, whichever allocation fails: the file's bytes or the samples taken from it.
TEST_F(SoundTest, RunningOutOfMemoryWhileReadingIsRuntimeError7) {
    if (test::SanitizerReservesAddressSpace()) GTEST_SKIP() << "the sanitizer's shadow memory outgrows any memory limit";
    // 100 MiB of sample data, held in a sparse file.
    constexpr size_t kDataBytes = size_t(100) << 20;
    const struct {
        const char* failing;
        size_t extraBytes;  // address space allowed above what the child has
    } cases[] = {
        {"the file's bytes", 32u << 20},
        {"the samples", 150u << 20},
    };
    // Written with no samples: a 44-byte header whose size fields at offsets 4 and 40 are then
    // replaced to declare the 100 MiB.
    std::string header = WavFile(WavLayout{}, {});
    std::string riffSize, dataSize;
    PutLe(riffSize, 36 + kDataBytes, 4);
    PutLe(dataSize, kDataBytes, 4);
    header.replace(4, 4, riffSize).replace(40, 4, dataSize);
    std::string path = Sound("long.wav", header);
    std::filesystem::resize_file(path, header.size() + kDataBytes);  // sparse: silence, no disk taken
    std::string log = tmpdir.File("ErrorLog.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        std::remove(log.c_str());
        // The child's exit status comes back. 100 means the device or the memory limit could not
        // be set up, and 101 means LoadSound returned. Only 7, the runtime error, passes.
        int status = test::RunInChild([&] {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            InitSound();
            // The limit is set after InitSound, so only the load itself meets it.
            if (!SoundDevice || !test::LimitAddressSpace(c.extraBytes)) std::_Exit(100);
            LoadSound(path.c_str(), 0, 1);
            std::_Exit(101);
        });
        EXPECT_EQ(status, 7);
        EXPECT_EQ(test::ReadFile(log).rfind("Runtime error 7 ", 0), 0u) << test::ReadFile(log);
    }
}

// The mixer writes every sample type a device may choose; the disk device above only takes
// 16-bit stereo, so the others are rendered here into memory.
TEST(SoundMixer, WritesEveryDeviceFormatWithSaturation) {
    // Frames are the number of samples divided by channels: 2 mono samples make 2 frames, and 4
    // stereo samples make 2.
    auto block = [](int channels, std::vector<int16_t> samples) {
        SampleBlock b;
        b.channels = channels;
        b.frames = uint32_t(samples.size()) / uint32_t(channels);
        b.samples = std::move(samples);
        return b;
    };
    // `high` and `low` play on two voices at once, giving ±60000 to saturate; `mid` plays once.
    const SampleBlock high = block(1, {30000, 30000}), low = block(1, {-30000, -30000});
    const SampleBlock mid = block(2, {12800, -6400, 12800, -6400});
    struct Case {
        AudioSampleType type;
        int channels;
        std::vector<double> top, bottom, middle;  // one frame each
    };
    // The 32-bit case expects each 16-bit value times 65536, i.e. shifted up 16 bits.
    const double s32 = 65536;
    // Derived middle values: mono is the mean, (12800 - 6400) / 2 = 3200. F32 is 12800/32768 =
    // 0.390625. U8 is 12800/256 + 128 = 178. S8 is 3200/256 = 12.5, kept as 12. In the
    // four-channel U16 case, the last two channels stay at 32768, its silence.
    const Case cases[] = {
        {AudioSampleType::S16, 2, {32767, 32767}, {-32768, -32768}, {12800, -6400}},
        {AudioSampleType::S16, 1, {32767}, {-32768}, {3200}},
        {AudioSampleType::F32, 2, {1, 1}, {-1, -1}, {0.390625, -0.1953125}},
        {AudioSampleType::S32, 2, {32767 * s32, 32767 * s32}, {-32768 * s32, -32768 * s32}, {12800 * s32, -6400 * s32}},
        {AudioSampleType::U8, 2, {255, 255}, {0, 0}, {178, 103}},
        {AudioSampleType::S8, 1, {127}, {-128}, {12}},
        {AudioSampleType::U16, 4, {65535, 65535, 32768, 32768}, {0, 0, 32768, 32768}, {45568, 26368, 32768, 32768}},
    };
    // Reads one sample of `type` in native byte order; an unlisted type gives 0.
    auto sample = [](AudioSampleType type, const uint8_t* at) -> double {
        auto read = [at](auto value) { std::memcpy(&value, at, sizeof value); return double(value); };
        switch (type) {
            case AudioSampleType::U8: return read(uint8_t());
            case AudioSampleType::S8: return read(int8_t());
            case AudioSampleType::S16: return read(int16_t());
            case AudioSampleType::U16: return read(uint16_t());
            case AudioSampleType::S32: return read(int32_t());
            case AudioSampleType::F32: return read(float());
        }
        return 0;
    };
    for (const Case& c : cases) {
        platform::AudioFormat format;
        format.type = c.type;
        format.channels = c.channels;
        // Bytes per sample in this format.
        size_t sampleBytes = FrameBytes(format) / size_t(c.channels);
        for (auto [sound, expected] : {std::pair{&high, &c.top}, std::pair{&low, &c.bottom}, std::pair{&mid, &c.middle}}) {
            // A new mixer for each sound, so no voice carries over from the previous one.
            auto mixer = std::make_unique<Mixer>(format);
            int voices = sound == &mid ? 1 : 2;
            for (int voice = 0; voice < voices; ++voice) {
                mixer->Attach(voice, sound);
                // With default gains, the stereo `mid` frame is expected unchanged in S16 stereo,
                // so these gains pass samples through.
                mixer->Play(voice, VoiceGains{}, false);
            }
            // Exactly one frame is rendered and checked, channel by channel.
            std::vector<uint8_t> out(FrameBytes(format));
            mixer->Render(out.data(), out.size());
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ(sample(c.type, out.data() + ch * sampleBytes), (*expected)[size_t(ch)])
                    << "type " << int(c.type) << ", " << c.channels << " channels, channel " << ch;
        }
    }
}

}  // namespace
}  // namespace kestrel
