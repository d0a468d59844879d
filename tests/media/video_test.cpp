// Video: clips made by gst-launch-1.0 played into a real window. Pictures are read back from
// the window's back buffer just before a swap shows them.
#include <GL/gl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/input_c.h"
#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "media/media_fixture.h"

namespace kestrel::test {
namespace {

// The suite's clip is made with this many pictures, the decoded count is checked against it, and
// VideoKeys derives the frame it types at from it.
constexpr int kClipFrames = 25;   // one second at 25 pictures a second
// ReadProbes reads pixels only when the shown count equals this, so each test that checks probes
// also requires at least this many pictures to have been shown.
constexpr int kSampleFrame = 3;   // the picture whose pixels are read back
// Applied to each channel on its own: a probe passes when red, green and blue each differ by at
// most 40.
constexpr int kTolerance = 40;    // decoded colours come near the pattern's, not exactly

struct Colour {
    int r, g, b;
};
// SMPTE bars: seven colours across the upper part, the dark blue "-I" block at bottom left.
constexpr Colour kTopBars[7] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                             {255, 0, 255},   {255, 0, 0},   {0, 0, 255}};
constexpr Colour kBottomLeftBlock = {0, 56, 139};
constexpr Colour kBlack = {0, 0, 0};

// x and y are window coordinates with y counted down from the top; seen holds -1 in every channel
// until ReadProbes overwrites it.
struct Probe {
    int x, y;
    Colour expected;
    Colour seen{-1, -1, -1};
};
// Kept at namespace scope because the frame observer is a plain function that cannot capture the
// test; the test body fills it, ReadProbes writes into it, and VideoTest::TearDown empties it.
std::vector<Probe> probes;
// Set by the test before playback so that ReadProbes can turn top-down probe rows into the
// bottom-up rows glReadPixels expects.
int probeWindowHeight = 0;

// Frame observer: it is called with the number of pictures shown so far and, at the sample
// picture, reads one RGBA pixel per probe from the buffer about to be swapped in.
void ReadProbes(long shown) {
    if (shown != kSampleFrame) return;
    for (Probe& p : probes) {
        uint8_t pixel[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Flips the row: in a 480-high window, probe y 0 reads GL row 479 and y 479 reads row 0.
        glReadPixels(p.x, probeWindowHeight - 1 - p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        p.seen = {pixel[0], pixel[1], pixel[2]};
    }
}

bool Near(const Colour& a, const Colour& b) {
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
           std::abs(a.b - b.b) <= kTolerance;
}

// The clip is made once per suite and shared by every test and subclass; the window itself comes
// from MediaWindow.
class VideoTest : public MediaWindow {
protected:
    static void SetUpTestSuite() {
        media = new TempDir;
        clip = MakeClip(*media, "bars.ogv", 320, 240, kClipFrames);
    }
    static void TearDownTestSuite() {
        delete media;
        media = nullptr;
    }
    void TearDown() override {
        // Probes must go before the next test, or its checks would also run against this test's
        // probes and colours.
        probes.clear();
        MediaWindow::TearDown();
    }
    static TempDir* media;
    static std::string clip;
};

TempDir* VideoTest::media = nullptr;
std::string VideoTest::clip;

// Worked cases: 320x240 in 800x480 scales by height to 640x480, giving x = (800 - 640) / 2 = 80;
// 3x1 in 640x480 gives height 640 / 3 = 213 and y = (480 - 213) / 2 = 133; 1x3 in 641x480 gives
// width 160 and x = 481 / 2 = 240. A zero or negative size gives an all-zero rectangle, and a
// width of 2147483647 leaves a height of 0 at y 240.
TEST(VideoFit, ScalesToTheClientAreaKeepingTheShapeCentredByWholePixels) {
    struct Case {
        int sw, sh, cw, ch;
        VideoRect fitted;
    };
    for (const Case& c : {Case{320, 240, 640, 480, {0, 0, 640, 480}}, Case{320, 240, 800, 480, {80, 0, 640, 480}},
                          Case{320, 240, 640, 600, {0, 60, 640, 480}}, Case{1920, 1080, 640, 480, {0, 60, 640, 360}},
                          Case{640, 480, 640, 480, {0, 0, 640, 480}}, Case{3, 1, 640, 480, {0, 133, 640, 213}},
                          Case{1, 3, 641, 480, {240, 0, 160, 480}}, Case{0, 240, 640, 480, {0, 0, 0, 0}},
                          Case{320, -1, 640, 480, {0, 0, 0, 0}}, Case{320, 240, 0, 480, {0, 0, 0, 0}},
                          Case{2147483647, 1, 640, 480, {0, 240, 640, 0}}}) {
        VideoRect r = FitVideo(c.sw, c.sh, c.cw, c.ch);
        EXPECT_EQ(r.x, c.fitted.x) << c.sw << "x" << c.sh << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(r.y, c.fitted.y) << c.sw << "x" << c.sh << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(r.width, c.fitted.width) << c.sw << "x" << c.sh << " in " << c.cw << "x" << c.ch;
        EXPECT_EQ(r.height, c.fitted.height) << c.sw << "x" << c.sh << " in " << c.cw << "x" << c.ch;
    }
}

struct WindowCase {
    int width, height;
    VideoRect fitted;
    // Each window size is run once with blits and once with them turned off.
    bool blits;  // false: the textured quad of contexts without framebuffer blits
};

// The window size comes from the parameter, so each instance opens its own window.
class VideoPixels : public VideoTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    int WindowWidth() const override { return GetParam().width; }
    int WindowHeight() const override { return GetParam().height; }
};

TEST_P(VideoPixels, ClipFillsTheFittedRectangleOverBlackAndEndsByItself) {
    const VideoRect r = GetParam().fitted;
    // One probe at the centre of each bar column, a third of the way down: for a width of 640, bar
    // 0 is at x 640 / 14 = 45 and bar 6 is at 13 * 640 / 14 = 594.
    for (int i = 0; i < 7; ++i)
        probes.push_back({r.x + (2 * i + 1) * r.width / 14, r.y + r.height / 3, kTopBars[i]});
    // Nine tenths of the way down, inside the block under the first bar column: row 432 of a
    // 480-high rectangle.
    probes.push_back({r.x + r.width / 14, r.y + r.height * 9 / 10, kBottomLeftBlock});
    // Only a window wider than the fitted rectangle has side bars: they are probed at the middle
    // of the left bar, at the columns just outside each edge, and at the top-right corner. The
    // rows use r.height because r.y is 0 in every such case here.
    if (r.x > 0) {
        probes.push_back({r.x / 2, r.height / 2, kBlack});
        probes.push_back({r.x - 1, r.height / 2, kBlack});
        probes.push_back({r.x + r.width, r.height / 2, kBlack});
        probes.push_back({WindowWidth() - 1, 0, kBlack});
    }
    probeWindowHeight = WindowHeight();
    SetVideoFrameObserver(ReadProbes);
    SetVideoBlitsDisabled(!GetParam().blits);

    // A plain, unlooped play returns 0 once the clip runs out, with no input.
    EXPECT_EQ(PlayVideo(clip.c_str()), 0);
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(p.seen, p.expected)) << "at " << p.x << "," << p.y << ": seen " << p.seen.r << ","
                                              << p.seen.g << "," << p.seen.b;
    EXPECT_EQ(LastVideoCounts().decoded, kClipFrames);
    // This proves that the sample picture was reached, so every probe was read.
    EXPECT_GE(LastVideoCounts().shown, kSampleFrame);
    EXPECT_TRUE(Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, VideoPixels,
                         ::testing::Values(WindowCase{640, 480, {0, 0, 640, 480}, true},
                                           WindowCase{800, 480, {80, 0, 640, 480}, true},
                                           WindowCase{640, 480, {0, 0, 640, 480}, false},
                                           WindowCase{800, 480, {80, 0, 640, 480}, false}));

// The viewport and alpha mode are set before the video, and drawing after it must still use both.
TEST_F(VideoTest, DrawingAfterAVideoKeepsTheGameViewportAndAlphaMode) {
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    SolidSprite(1, 4, 4, kWhite);
    ResetRenderState(10, 20, 30, 20);
    SetAlphaMode(-0.5);
    ASSERT_EQ(PlayVideo(clip.c_str()), 0);
    Fill(0x000000);
    DrawSpriteAt(1, 0, 0);
    uint32_t blended = Rgb(10, 20);
    // The top byte of the 0xRRGGBB value is red: white drawn over black at alpha -0.5 is expected
    // to land within 2 of 128.
    EXPECT_NEAR(int(blended >> 16), 128, 2) << std::hex << blended;
    // The sprite was drawn at 0,0 but landed at 10,20, so the pixel just left of it stays black.
    EXPECT_EQ(Rgb(9, 20), 0u) << "the viewport still starts at 10, 20";
    EXPECT_EQ(Render2D().viewportX, 10);
    EXPECT_EQ(Render2D().viewportWidth, 30);
}

// A missing file returns 3 and logs a line; a file that is present but cannot be decoded returns 0
// and logs one line that names it.
TEST_F(VideoTest, MissingOrUndecodableClipsReturnAtOnce) {
    WriteFile(media->File("noise.ogv"), std::string(3000, '\x01'));
    EXPECT_EQ(PlayVideo(media->File("absent.ogv").c_str()), 3);
    EXPECT_EQ(PlayVideoLooped(media->File("absent.ogv").c_str()), 3);
    EXPECT_EQ(Log().size(), 2u) << "one line for each clip not found";
    EXPECT_EQ(PlayVideoLooped(media->File("noise.ogv").c_str()), 0);
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[2].find(media->File("noise.ogv")), std::string::npos) << log[2];
}

// The archive entry is stored as INTRO.OGV but is asked for as intro.ogv; the test requires that
// request to find and play it.
TEST_F(VideoTest, ClipInsideTheDataArchivePlays) {
    std::vector<uint8_t> archive;
    std::string bytes = ReadFile(clip);
    ASSERT_TRUE(BuildShoeboxArchive({{"INTRO.OGV", std::vector<uint8_t>(bytes.begin(), bytes.end())}}, false, archive));
    WriteFile(media->File("data.box"), std::string(archive.begin(), archive.end()));
    SetShoeboxPath(DataShoebox, media->File("data.box").c_str());
    EXPECT_EQ(PlayVideo("intro.ogv"), 0);
    SetShoeboxPath(DataShoebox, "");
    EXPECT_EQ(LastVideoCounts().decoded, kClipFrames);
}

// A key typed while a looped clip plays, sent once the clip has started again at least once.
class VideoKeys : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        // When the base setup skips the test, there is no window for input to attach to.
        if (IsSkipped()) return;
        InitInput(false);
        // The window belonging to this process, whose id xdotool needs to aim the key at.
        window = FindWindow(getpid(), 10);
        ASSERT_FALSE(window.empty());
    }
    void TearDown() override {
        ReleaseInput();
        VideoTest::TearDown();
    }
    // Static so that it converts to the plain function that SetVideoFrameObserver takes. The key
    // goes at picture 35, which lies past the 25 of the first pass, so the loop has restarted.
    static void TypeOnceLooped(long shown) {
        constexpr long kKeyFrame = kClipFrames + 10;
        constexpr long kGiveUpFrames = 500;
        if (shown == kKeyFrame) RunCommand("xdotool key --window " + window + " a");
        // A key that is not heard must not hang the suite: the program ends, failing the test.
        if (shown == kKeyFrame + kGiveUpFrames) {
            ADD_FAILURE() << "the key did not end the video";
            // Raising SIGTERM ends playback as a close request would, so the failure recorded
            // above gets reported instead of the test hanging.
            std::raise(SIGTERM);
        }
    }
    // Static for the same reason as the observer, which reads it.
    static std::string window;
};

std::string VideoKeys::window;

TEST_F(VideoKeys, KeyEndsALoopedVideoWithZero) {
    SetVideoFrameObserver(TypeOnceLooped);
    EXPECT_EQ(PlayVideoLooped(clip.c_str()), 0);
    // More than 25 pictures shown means the clip ran past its end and started again.
    EXPECT_GT(LastVideoCounts().shown, kClipFrames) << "the clip played again from its start";
}

// A close request (SIGTERM arrives as one) while a looped clip plays ends the program the
// orderly way, with status 0.
TEST_F(VideoTest, CloseRequestDuringAVideoEndsTheProgram) {
    // The lambda has no captures, so it converts to a plain function pointer. SIGTERM is raised at
    // picture 3; reaching picture 503 means it was ignored, and _Exit(2) then gives a code that
    // EXPECT_EXIT rejects.
    SetVideoFrameObserver([](long shown) {
        constexpr long kGiveUpFrames = 500;
        if (shown == kSampleFrame) std::raise(SIGTERM);
        if (shown == kSampleFrame + kGiveUpFrames) std::_Exit(2);  // the request went unheard
    });
    // EXPECT_EXIT runs the play in a child process and requires it to exit with status 0; the
    // empty pattern accepts any output on stderr.
    EXPECT_EXIT(PlayVideoLooped(clip.c_str()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrel::test
