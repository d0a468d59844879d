// Music: a real GStreamer pipeline on files made by gst-launch-1.0, serviced by real frames.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "media/media_fixture.h"
#include "platform/media.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;

// A stalled timer then ends the loop and fails the check that follows, instead of hanging.
constexpr int kMaxFrames = 3000;  // a bound for frame loops that wait for the game timer
// Measured on the game timer, in milliseconds.
constexpr double kSettleMs = 150;  // frames presented after PlayMusic before its checks

// Bytes no type finder recognises.
std::string Noise(size_t size) {
    // Byte i is i*7919 % 251, so values run from 0 to 250 and repeat every 251 bytes; the same
    // input every run.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
    return bytes;
}

// One one-second Ogg tone is made once for the whole suite in a static TempDir. Every other file
// the tests make goes into that same folder and lives until the suite ends.
class MusicTest : public MediaWindow {
protected:
    // Runs before any test of the suite, so `oneSecond` is ready in every test body.
    static void SetUpTestSuite() {
        media = new TempDir;
        oneSecond = MakeTone(*media, "tone.ogg", 1, "vorbisenc ! oggmux");
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    void TearDown() override {
        // Clears the data archive path set by MusicInsideTheDataArchivePlays, so later tests read
        // no archive; the window's TearDown then stops the music.
        SetShoeboxPath(DataShoebox, "");
        MediaWindow::TearDown();
    }

    // Both read straight from the platform player, so callers first assert that Music().player is
    // set.
    static double Position() { return platform::MediaPositionMs(Music().player); }
    static double Length() { return platform::MediaLengthMs(Music().player); }
    // Each PresentFrame also services the music. The loop stops as soon as the timer reaches
    // `timerMs`, or after kMaxFrames frames.
    static void PresentUntilTimer(double timerMs) {
        for (int i = 0; i < kMaxFrames && GetTimerMs() < timerMs; ++i) PresentFrame();
    }
    // PlayMusic and a few frames: the position advances, the player knows about the file's
    // length, and the loop time is that length (at least 500 ms) after the start.
    static void PlayAndCheckLoopTime(const std::string& file, double fileLength) {
        // `before` and `after` bracket the timer reading PlayMusic takes. With before 1000, after
        // 1003 and a 1000 ms file, the loop end must lie in [2000, 2003].
        double before = GetTimerMs();
        PlayMusic(file.c_str());
        double after = GetTimerMs();
        ASSERT_NE(Music().player, nullptr) << file;
        // The position right after starting; the later check needs it to have grown.
        double start = Position();
        PresentUntilTimer(after + kSettleMs);
        EXPECT_GT(Position(), start) << file << ": the position advances while frames are presented";
        // For a 1000 ms file, the accepted length is 900 to 1100 ms.
        constexpr double kLengthTolerance = 0.1;  // encoder padding, MP3's estimated length
        double length = Length();
        EXPECT_NEAR(length, fileLength, fileLength * kLengthTolerance) << file;
        // For a 200 ms file, the loop time is kMinMusicLoopMs, not its length.
        double loop = std::max(length, kMinMusicLoopMs);
        EXPECT_GE(Music().loopEnd, before + loop) << file;
        EXPECT_LE(Music().loopEnd, after + loop) << file;
    }
    // How many of this process's descriptors are open on the file.
    static int OpenDescriptors(const std::string& file) {
        int count = 0;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator("/proc/self/fd", ignored))
            if (fs::read_symlink(entry.path(), ignored) == fs::path(file)) ++count;
        return count;
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static TempDir* media;
    static std::string oneSecond;
};

TempDir* MusicTest::media = nullptr;
std::string MusicTest::oneSecond;

TEST_F(MusicTest, RunsWithFramesAndStartsAgainFromTheBeginningAfterItsLength) {
    PlayAndCheckLoopTime(oneSecond, 1000);
    EXPECT_EQ(Music().volume, 1);
    EXPECT_STREQ(Music().path.CStr(), oneSecond.c_str());

    double loopEnd = Music().loopEnd;
    double beforeRestart = -1;
    // Runs until the frame service moves the loop end. `beforeRestart` keeps the position read
    // just before the frame that restarted the music.
    for (int i = 0; i < kMaxFrames && Music().loopEnd == loopEnd; ++i) {
        beforeRestart = Position();
        PresentFrame();
    }
    double restarted = Position();
    // The restart sets the next loop end from the time of the restart, so it lies at least one
    // length past the old one.
    EXPECT_GE(Music().loopEnd, loopEnd + Length()) << "the next loop time follows from the restart";
    EXPECT_GT(beforeRestart, Length() / 2);
    EXPECT_LT(restarted, Length() / 2) << "at the loop time the frame service starts it again";
    EXPECT_LT(restarted, beforeRestart);
}

// Each file is made fresh, with about one second of tone, and played in turn, with each PlayMusic
// replacing the last. The log must stay empty across all four.
TEST_F(MusicTest, EveryFormatOfAFreshMachinePlaysWithItsLength) {
    struct Format {
        const char* file;
        const char* encoder;
    };
    // MP3 tells its length only once it plays.
    for (const Format& f : {Format{"tone.flac", "flacenc"}, Format{"tone.wav", "wavenc"},
                            Format{"tone.mp3", "lamemp3enc"}, Format{"tone.oga", "vorbisenc ! oggmux"}}) {
        PlayAndCheckLoopTime(MakeTone(*media, f.file, 1, f.encoder), 1000);
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(MusicTest, MusicShorterThanHalfASecondLoopsEveryHalfSecond) {
    // 0.2 s gives lround(0.2 * 44100 / 1024) = lround(8.61) = 9 blocks, or 9216 samples, about 209
    // ms. That is inside 10% of 200.
    std::string shortTone = MakeTone(*media, "short.ogg", 0.2, "vorbisenc ! oggmux");
    PlayAndCheckLoopTime(shortTone, 200);
    double loopEnd = Music().loopEnd;
    PresentUntilTimer(loopEnd);
    // PresentUntilTimer stops once the timer reaches the loop end without presenting a frame at
    // that time; this frame is the one that sees the loop time passed.
    PresentFrame();
    EXPECT_GE(Music().loopEnd, loopEnd + kMinMusicLoopMs);
}

// A failed PlayMusic still ends the music already playing. It keeps the new path but has no player
// and no loop time. The earlier file's descriptors must be closed.
TEST_F(MusicTest, MissingFileStopsTheMusicAndOnlyTheLogSaysSo) {
    PlayMusic(oneSecond.c_str());
    ASSERT_NE(Music().player, nullptr);
    PlayMusic(media->File("absent.ogg").c_str());
    EXPECT_EQ(Music().player, nullptr);
    EXPECT_EQ(Music().loopEnd, 0);
    EXPECT_STREQ(Music().path.CStr(), media->File("absent.ogg").c_str());
    EXPECT_EQ(OpenDescriptors(oneSecond), 0);
    // A frame with no player must add nothing to the log, which then holds the single not-found
    // line.
    PresentFrame();
    EXPECT_EQ(Log(), std::vector<std::string>{"File not found: " + media->File("absent.ogg") + " (looked in " +
                                              media->path() + "/)"});
}

TEST_F(MusicTest, StopMusicReleasesThePipelineAndItsFile) {
    PlayMusic(oneSecond.c_str());
    ASSERT_NE(Music().player, nullptr);
    EXPECT_GE(OpenDescriptors(oneSecond), 1);
    SetMusicVolume(0.25);
    StopMusic();
    EXPECT_EQ(Music().player, nullptr);
    EXPECT_EQ(OpenDescriptors(oneSecond), 0);
    EXPECT_EQ(Music().loopEnd, 0);
    // After StopMusic the volume reads -1; calling StopMusic again with no player must be
    // harmless.
    EXPECT_EQ(Music().volume, -1);
    StopMusic();
    SetMusicVolume(0.5);  // remembered for later, no player to reach
    EXPECT_EQ(Music().volume, 0.5);
    PresentFrame();
}

// The archive entry is upper case, "SONG.OGG", and is asked for as "song.ogg" in the media folder.
// The match ignores case, and what plays is an unpacked copy under another path.
TEST_F(MusicTest, MusicInsideTheDataArchivePlays) {
    std::vector<uint8_t> archive;
    std::string bytes = ReadFile(oneSecond);
    ASSERT_TRUE(BuildShoeboxArchive({{"SONG.OGG", std::vector<uint8_t>(bytes.begin(), bytes.end())}}, false, archive));
    WriteFile(media->File("data.box"), std::string(archive.begin(), archive.end()));
    SetShoeboxPath(DataShoebox, media->File("data.box").c_str());

    PlayAndCheckLoopTime(media->File("song.ogg"), 1000);
    EXPECT_NE(std::string(Music().path.CStr()), media->File("song.ogg")) << "the unpacked copy plays";
}

// Two files GStreamer opens but cannot play. Each must leave exactly one log line naming the file
// and containing `reason`, and no player.
TEST_F(MusicTest, FileGStreamerCannotPlayLeavesOneLogLineAndNoMusic) {
    struct Unplayable {
        const char* name;
        std::string bytes;
        const char* reason;  // a part of the log line
    };
    // A WAV file of Windows Media Audio: wavparse reads it, and no decoder is installed.
    std::string wma;
    // Appends `value` little-endian, low byte first, using `bytes` bytes.
    auto put = [&wma](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) wma += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    // The RIFF size is 4 ("WAVE") + 8 (format chunk header) + 28 + 8 (data chunk header) + 16 =
    // 64. The format fields below take 2+2+4+4+2+2+2 = 18 bytes; with the 10 extra bytes that
    // makes 28.
    constexpr uint32_t kFormatBytes = 28, kDataBytes = 16, kWmaTag = 0x161;
    wma += "RIFF";
    put(4 + 8 + kFormatBytes + 8 + kDataBytes, 4);
    wma += "WAVEfmt ";
    put(kFormatBytes, 4);
    // tag, channels, rate, bytes a second, block size, bits, extra bytes
    for (auto [value, bytes] : std::initializer_list<std::pair<uint32_t, int>>{
             {kWmaTag, 2}, {2, 2}, {44100, 4}, {16000, 4}, {2973, 2}, {16, 2}, {10, 2}})
        put(value, bytes);
    // The 10 zero bytes are the extra bytes the last format field declares.
    wma += std::string(10, '\0') + "data";
    put(kDataBytes, 4);
    wma += std::string(kDataBytes, 'x');
    for (const Unplayable& u : {Unplayable{"noise.ogg", Noise(4000), "type of stream"},
                                Unplayable{"speech.wav", wma, "Windows Media Audio"}}) {
        // The log is removed before each file, so it holds only that file's lines.
        std::remove(dir.File("ErrorLog.txt").c_str());
        WriteFile(media->File(u.name), u.bytes);
        PlayMusic(media->File(u.name).c_str());
        EXPECT_EQ(Music().player, nullptr) << u.name;
        EXPECT_EQ(Music().loopEnd, 0) << u.name;
        std::vector<std::string> log = Log();
        ASSERT_EQ(log.size(), 1u) << u.name;
        EXPECT_NE(log[0].find(media->File(u.name)), std::string::npos) << log[0];
        EXPECT_NE(log[0].find(u.reason), std::string::npos) << log[0];
        // A frame with no player, before the next file is tried.
        PresentFrame();
    }
}

}  // namespace
}  // namespace kestrel::test
