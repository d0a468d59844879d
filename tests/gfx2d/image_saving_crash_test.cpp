// Saved pictures stay whole when the game saving them is killed: a game with a window on the
// test's display saves the screen and a sprite, as BMP and PNG, over and over, alternating two
// pictures, and is killed at random moments; after every kill each file is one of the two
// pictures' files, whole. KESTREL_CRASH_RUNS sets the number of kills. Each kill costs a game
// start (a window and a GL context, about half a second on a software renderer), so the
// default is 40 kills rather than the 200 of the other crash tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <random>

#include "support/killed_writer.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

constexpr int kDefaultRuns = 40;
constexpr double kReadySeconds = 60;
constexpr int kLongestWaitMicroseconds = 40000;  // a few rounds of saving
constexpr unsigned kSeed = 11;
constexpr int kPictures = 2;
constexpr size_t kPngSignatureBytes = 8;
constexpr size_t kChunkFrameBytes = 12;  // length, type and checksum

const char* const kSavedFiles[] = {"screen.bmp", "screen.png", "sprite.bmp", "sprite.png"};

uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// A PNG file's bytes with the time of its tIME chunk (data and checksum) blanked: the saving
// time is the one part of the file that changes between rounds of the same picture.
std::string WithoutSavingTime(std::string png) {
    for (size_t at = kPngSignatureBytes; at + kChunkFrameBytes <= png.size();) {
        size_t end = at + kChunkFrameBytes + BigEndian32(png, at);
        if (end > png.size()) break;
        if (png.compare(at + 4, 4, "tIME") == 0) std::fill(png.begin() + at + 8, png.begin() + end, '\0');
        at = end;
    }
    return png;
}

// The file's bytes as they compare between rounds.
std::string Comparable(const std::string& path) {
    bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return png ? WithoutSavingTime(ReadFile(path)) : ReadFile(path);
}

TEST(ImageSavingCrash, EverySavedFileIsOneWholePicture) {
    if (!HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    TempTmpdir dir;  // the game's error log goes there too
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> wait(0, kLongestWaitMicroseconds);
    std::vector<std::string> pictures[kPictures];  // each saved file's bytes, by picture
    const int runs = CrashRuns(kDefaultRuns);
    int midWrite = 0;
    for (int run = 0; run < runs; ++run) {
        KilledWriter writer({KESTREL_SAVE_WRITER, dir.path()});
        ASSERT_TRUE(writer.WaitReady(kReadySeconds)) << writer.Output();
        ASSERT_TRUE(writer.KillAfter(std::chrono::microseconds(wait(random))))
            << "the game ended by itself: " << writer.Output();
        if (run == 0) {
            for (int picture = 0; picture < kPictures; ++picture) {
                std::string prefix = "ref" + std::to_string(picture) + "-";
                for (const char* name : kSavedFiles) pictures[picture].push_back(Comparable(dir.File(prefix + name)));
            }
            ASSERT_NE(pictures[0], pictures[1]);
        }
        for (size_t k = 0; k < std::size(kSavedFiles); ++k) {
            std::string saved = Comparable(dir.File(kSavedFiles[k]));
            ASSERT_TRUE(saved == pictures[0][k] || saved == pictures[1][k])
                << kSavedFiles[k] << " of " << saved.size() << " bytes is neither picture (kill " << run << ")";
        }
        midWrite += RemoveTemporaries(dir.path()) > 0;
    }
    std::printf("%d kills, %d of them left a temporary file (killed mid-save)\n", runs, midWrite);
}

}  // namespace
}  // namespace kestrel::test
