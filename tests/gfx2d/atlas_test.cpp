// Atlas pages: every draw gives the pixels of the slot's own texture, places follow the slots'
// textures as they change, and full pages open new ones; pixels read back from a real context.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "draw_fixture.h"
#include "gfx2d/atlas_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/fonts_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/frame_reuse.h"

namespace kestrel {
namespace {

using test::Packed;

// Test fixture with a 128 by 128 window; SetUp turns the atlas on so each test starts with pages
// in use.
class Atlas : public test::DrawWindow {
protected:
    static constexpr int kSide = 128;
    int WindowWidth() const override { return kSide; }
    int WindowHeight() const override { return kSide; }

    void SetUp() override {
        test::DrawWindow::SetUp();
        SetAtlasEnabled(true);
    }
    void TearDown() override {
        // Tests switch the atlas off through their shot helpers, so it is turned back on before
        // the base TearDown deletes the renderer, and the next test does not inherit the off
        // state.
        SetAtlasEnabled(true);
        test::DrawWindow::TearDown();
    }

    // The whole window, RGBA, bottom row first.
    std::vector<uint8_t> Screen() const {
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        // With a pack alignment of 1 the rows are read back tightly, so byte i belongs to pixel i
        // / 4, at column (i / 4) % kSide and bottom-based row (i / 4) / kSide.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // A picture of scattered colours with transparent texels among them, so that bled colours
    // and the alpha test take part.
    void PatternSprite(int slot, int w, int h, uint32_t seed) {
        std::vector<uint32_t> rgba(size_t(w) * h);
        for (uint32_t& texel : rgba) {
            // A linear congruential step; when (seed >> 8) % 5 is 0 the texel is fully
            // transparent, otherwise its colour is the seed's top 24 bits with alpha 0xFF, so the
            // same seed always gives the same picture.
            seed = seed * 1664525u + 1013904223u;
            texel = (seed >> 8) % 5 == 0 ? 0 : ((seed & 0xFFFFFF00u) | 0xFF);
        }
        MakeSprite(slot, w, h, rgba);
    }
};

// The largest difference of one channel between two screens, and where it is.
struct Difference {
    int most = 0;
    size_t at = 0;
};
// Assumes b is at least as long as a. Because the test is a strict >, a tie keeps the earlier
// index; for a = {10, 20} and b = {12, 17} the deltas are 2 then 3, giving {3, 1}.
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    for (size_t i = 0; i < a.size(); ++i) {
        int delta = std::abs(int(a[i]) - int(b[i]));
        if (delta > d.most) d = {delta, i};
    }
    return d;
}

constexpr int kSlot = 3;

// Where a draw samples with the atlas on: nearest filtering of a scaled quad picks other texels
// on texel edges in a page, so those draws keep to the slot's texture.
enum class Source { kPage, kPageWhenLinear, kOwnTexture };

// Each kind is drawn twice, once with the atlas off and once with it on, and the two screens are
// compared. The page count after the paged shot shows whether that kind sampled from a page or
// fell back to the slot's own texture.
TEST_F(Atlas, EveryDrawKindGivesThePixelsOfTheSlotsOwnTexture) {
    struct Kind {
        const char* name;
        std::function<void()> draw;
        Source source;
    };
    const Kind kinds[] = {
        {"own size", [] { DrawSprite(kSlot, 3, 2); }, Source::kPage},
        {"own size, corner rounded up", [] { DrawSprite(kSlot, 2.5, 1.25); }, Source::kPage},
        {"stretched larger", [] { DrawSpriteStretched(kSlot, 1, 2, 77, 45); }, Source::kPageWhenLinear},
        {"stretched smaller", [] { DrawSpriteStretched(kSlot, 4, 3, 5, 3); }, Source::kPageWhenLinear},
        {"zoomed", [] { DrawSpriteZoomed(kSlot, 30, 20, 1.5, 0.5); }, Source::kPageWhenLinear},
        {"mirrored", [] { DrawSpriteStretched(kSlot, 60, 40, -30, 20); }, Source::kOwnTexture},
        {"rotated", [] { DrawSpriteRotated(kSlot, 30, 30, 30); }, Source::kOwnTexture},
        {"roto-zoomed", [] { DrawSpriteRotoZoomed(kSlot, 40, 30, 200, 2.3); }, Source::kOwnTexture},
        {"frame", [] { DrawAnimFrame(kSlot, 1, 5, 5); }, Source::kPage},
        {"frame stretched", [] { DrawAnimFrameStretched(kSlot, 2, 5, 5, 50, 31); }, Source::kPageWhenLinear},
        {"frame roto-zoomed", [] { DrawAnimFrameRotoZoomed(kSlot, 3, 40, 30, 33, 2.7); }, Source::kPageWhenLinear},
        {"frame beyond the sheet", [] { DrawAnimFrame(kSlot, 9, 5, 5); }, Source::kOwnTexture},
        {"under the game's own transformation",
         [] {
             glPushMatrix();
             glTranslatef(0.5f, 0.25f, 0);
             glScalef(1.3f, 0.9f, 1);
             DrawSprite(kSlot, 7, 9);
             glPopMatrix();
         },
         Source::kPageWhenLinear},
        {"textured polygon reaching beyond the picture",
         [] {
             BeginPolygon(kSlot);
             AddPolygonVertex(10, 10, 0, 0, Packed(0xFFFFFF));
             AddPolygonVertex(10, 90, 0, 30, Packed(0xFFFFFF));
             AddPolygonVertex(90, 90, 30, 30, Packed(0xFFFFFF));
             AddPolygonVertex(90, 10, 30, 0, Packed(0xFFFFFF));
             EndPolygon();
         },
         Source::kOwnTexture},
        {"textured polygon with a sprite drawn among its vertices",
         [] {
             BeginPolygon(kSlot);
             AddPolygonVertex(10, 10, 0, 0, Packed(0xFFFFFF));
             AddPolygonVertex(10, 90, 0, 4, Packed(0xFFFFFF));
             DrawSprite(kSlot, 60, 2);
             AddPolygonVertex(90, 90, 5, 4, Packed(0xFFFFFF));
             AddPolygonVertex(90, 10, 5, 0, Packed(0xFFFFFF));
             EndPolygon();
         },
         Source::kPage},
    };
    struct Size {
        int width, height;
    };
    // The last size makes the width exactly the slot side limit, and 13 x 6 gives odd sides, so
    // halving them for frames truncates.
    const Size sizes[] = {{8, 8}, {13, 6}, {40, 24}, {kAtlasSlotSideLimit, 16}};
    SetAlphaMode(-1);
    for (Size size : sizes) {
        // The seed differs per size; for 8 x 8 it is 8 * 31 + 8 = 256.
        PatternSprite(kSlot, size.width, size.height, uint32_t(size.width * 31 + size.height));
        // Halving the sides makes the picture a 2 x 2 sheet of frames, so frame 9 in the kinds
        // list lies beyond the sheet.
        Sprites().slots[kSlot].frameWidth = int16_t(size.width / 2);
        Sprites().slots[kSlot].frameHeight = int16_t(size.height / 2);
        for (int smoothing : {0, 1}) {
            for (const Kind& kind : kinds) {
                // Smoothing is set after SetAtlasEnabled and Fill, so both shots draw with the
                // same filter.
                auto shot = [&](bool atlas) {
                    SetAtlasEnabled(atlas);
                    Fill(0x304050);
                    SetSmoothing(smoothing);
                    kind.draw();
                    return Screen();
                };
                std::vector<uint8_t> own = shot(false), paged = shot(true);
                std::string name = std::string(kind.name) + ", " + std::to_string(size.width) + " x " +
                                   std::to_string(size.height) + (smoothing ? ", linear" : ", nearest");
                // The page count is checked after the paged shot, the last one taken. A kind that
                // keeps to its own texture must leave zero pages.
                bool fromPage = kind.source == Source::kPage || (kind.source == Source::kPageWhenLinear && smoothing);
                EXPECT_EQ(AtlasPageCount(), fromPage ? 1 : 0) << name;
                Difference d = Compare(own, paged);
                // Linear filtering is allowed a difference of one per channel, nearest none. The
                // message turns the byte index into a top-based pixel: at = 520 is pixel 130,
                // column 2, bottom-based row 1, reported as y = 126.
                EXPECT_LE(d.most, smoothing ? 1 : 0)
                    << name << ": pixel (" << d.at / 4 % kSide << ", " << kSide - 1 - int(d.at / 4 / kSide) << ")";
            }
        }
    }
}

// Each slot in a solid colour of its own; each draw must show its slot's colour.
TEST_F(Atlas, AFullPageOpensAnotherAndPlacesAreGivenBack) {
    constexpr int kTextureSide = kAtlasSlotSideLimit;
    // The count assumes each place takes a full limit side plus a gutter on both sides. Loading
    // perPage + 1 sprites leaves the last one no room in the first page.
    constexpr int perRow = kAtlasPageSide / (kTextureSide + 2 * kAtlasGutter);
    constexpr int perPage = perRow * perRow;
    constexpr int kFirst = 100;
    // For i = 1 this gives (0x103050 + 0x305) << 8 | 0xFF = 0x103355FF. Comparisons shift it right
    // by 8 to match Rgb.
    auto colour = [](int i) { return (0x103050u + uint32_t(i) * 0x0305u) << 8 | 0xFF; };
    auto drawn = [&](int slot) {
        Fill(0);
        DrawSprite(slot, 0, 0);
        // Pixel (1, 1) lies inside every sprite here, since each is drawn at the origin.
        return Rgb(1, 1);
    };
    for (int i = 0; i <= perPage; ++i) SolidSprite(kFirst + i, kTextureSide - 20, kTextureSide - 20, colour(i));
    for (int i = 0; i <= perPage; ++i) ASSERT_EQ(drawn(kFirst + i), colour(i) >> 8) << i;
    EXPECT_EQ(AtlasPageCount(), 2);
    // Opening the second page must leave the places in the first page where they were.
    EXPECT_EQ(drawn(kFirst), colour(0) >> 8);
    // A place given back in the full page is taken by the next texture of its size.
    SolidSprite(kFirst + 3, kTextureSide - 20, 100, 0xABCDEFFF);
    EXPECT_EQ(drawn(kFirst + 3), 0xABCDEFu);
    AtlasPlace first, reloaded;
    ASSERT_TRUE(AtlasPlaceOf(kFirst, first));
    ASSERT_TRUE(AtlasPlaceOf(kFirst + 3, reloaded));
    // The reloaded slot is expected on the same page as kFirst, which is the full first page.
    EXPECT_EQ(reloaded.page, first.page);
    EXPECT_EQ(AtlasPageCount(), 2);
    // Only the last sprite needed the second page, so clearing it closes that page.
    ClearSlot(kFirst + perPage);
    EXPECT_EQ(AtlasPageCount(), 1);
    for (int i = 0; i <= perPage; ++i) ClearSlot(kFirst + i);
    EXPECT_EQ(AtlasPageCount(), 0);
}

TEST_F(Atlas, ASlotThatOutgrowsTheLimitLeavesItsPage) {
    SolidSprite(kSlot, 8, 8, 0x112233FF);
    DrawSprite(kSlot, 0, 0);
    EXPECT_EQ(AtlasPageCount(), 1);
    // A width of one past the limit keeps the slot out of the atlas. Its old 8 x 8 place is given
    // up, and pixel (limit - 1, 3) still lies inside the new 4-pixel-tall picture.
    SolidSprite(kSlot, kAtlasSlotSideLimit + 1, 4, 0x445566FF);
    Fill(0);
    DrawSprite(kSlot, 0, 0);
    EXPECT_EQ(Rgb(kAtlasSlotSideLimit - 1, 3), 0x445566u);
    EXPECT_EQ(AtlasPageCount(), 0);
}

// A slot changed between two draws of one frame: the first draw keeps the old picture.
TEST_F(Atlas, SlotsChangedInTheMiddleOfAFrameDrawOldThenNew) {
    constexpr int kOther = 4;
    struct Change {
        const char* name;
        std::function<void()> apply;
        uint32_t after;  // colour of the second draw; 0 for nothing drawn
    };
    const Change changes[] = {
        {"reloaded at the same size", [this] { SolidSprite(kSlot, 8, 8, 0x00FF00FF); }, 0x00FF00},
        {"grabbed", [] { GrabSprite(kSlot, 40, 40, 8, 8); }, 0x0000FF},
        {"cleared", [] { ClearSlot(kSlot); }, 0},
    };
    // Each change is tried once with plain drawing and once inside a frame started with frame
    // reuse on.
    for (bool reuse : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + (reuse ? ", frame reuse on" : ""));
            // Both slots are set up afresh on each pass, because the previous change altered or
            // cleared kSlot.
            SolidSprite(kSlot, 8, 8, 0xFF0000FF);
            SolidSprite(kOther, 8, 8, 0x0000FFFF);
            if (reuse) {
                SetFrameReuse(1);
                StartFrameDrawing();
            }
            Fill(0);
            // kSlot's first draw sits between two draws of another slot, so the change happens in
            // the middle of a run of draws.
            DrawSprite(kOther, 40, 40);
            DrawSprite(kSlot, 0, 0);
            DrawSprite(kOther, 20, 20);
            change.apply();
            DrawSprite(kSlot, 10, 0);
            EXPECT_EQ(GetPixel(1, 1), Packed(0xFF0000));
            // For "grabbed", the 8 x 8 area at (40, 40) holds kOther's blue from the first draw,
            // so the slot becomes blue.
            EXPECT_EQ(GetPixel(11, 1), Packed(change.after));
            EXPECT_EQ(GetPixel(21, 21), Packed(0x0000FF));
            // Reuse is turned off again so the next pass, and later tests, draw without it.
            if (reuse) SetFrameReuse(0);
        }
    }
}

TEST_F(Atlas, AFontAndSpritesShareAPageAndDrawAsFromTheirOwnTextures) {
    // The sheet file does not exist and the load is asked to stay quiet; the text below still
    // prints, and the test expects kFirstFontSlot to get an atlas place.
    LoadFontSheet(ValueString("no such font sheet.png"), 0, IfMissing::kQuiet);
    PatternSprite(kSlot, 8, 8, 7);
    ValueString text("Shared page!");
    auto shot = [&](bool atlas) {
        SetAtlasEnabled(atlas);
        Fill(0x203040);
        DrawSprite(kSlot, 2, 2);
        PrintText(text, 4, 6);
        DrawSprite(kSlot, 30, 3);
        // A fractional x checks that paged text lands on the same pixels as unpaged text.
        PrintText(text, 1.5, 30);
        return Screen();
    };
    std::vector<uint8_t> own = shot(false), paged = shot(true);
    EXPECT_EQ(Compare(own, paged).most, 0);
    AtlasPlace font, sprite;
    ASSERT_TRUE(AtlasPlaceOf(kFirstFontSlot, font));
    ASSERT_TRUE(AtlasPlaceOf(kSlot, sprite));
    EXPECT_EQ(font.page, sprite.page);
}

// The bool parameter chooses between drawing into surfaces through framebuffers and the path with
// framebuffers disabled.
class AtlasSurface : public Atlas, public ::testing::WithParamInterface<bool> {};

TEST_P(AtlasSurface, DrawingIntoASurfaceShowsInItsSlotsNextDraw) {
    SetFramebuffersDisabled(!GetParam());
    constexpr int kSurfaceSlot = 5;
    // Surface 0 is created with slot 5 as its picture, 16 x 16.
    CreateScreen(0, kSurfaceSlot, 16, 16);
    SolidSprite(kSlot, 8, 8, 0x00FF00FF);
    // Both slots are drawn once so they have places before the surface changes, which the
    // assertion below confirms.
    DrawSprite(kSurfaceSlot, 0, 0);
    DrawSprite(kSlot, 0, 0);
    AtlasPlace place;
    ASSERT_TRUE(AtlasPlaceOf(kSurfaceSlot, place));
    UseScreen(0);
    DrawRect(0, 0, 16, 16, Packed(0xFF0000));
    UseScreen(-1);
    Fill(0);
    DrawSprite(kSlot, 40, 40);
    DrawSprite(kSurfaceSlot, 10, 10);
    // The surface drawn at (10, 10) spans 10 to 25, so both points sample its red. Pixel (41, 41)
    // checks that kSlot's green on the shared page was left alone.
    EXPECT_EQ(Rgb(12, 12), 0xFF0000u);
    EXPECT_EQ(Rgb(25, 25), 0xFF0000u);
    EXPECT_EQ(Rgb(41, 41), 0x00FF00u);
}

INSTANTIATE_TEST_SUITE_P(Path, AtlasSurface, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Framebuffer" : "CopyFallback"; });

// The switch is read once per process, so each value is tried in a fresh one.
TEST(AtlasSwitch, TheEnvironmentTurnsThePagesOffWithZeroOnly) {
    struct Case {
        const char* value;  // null: not set
        bool on;
    };
    // Of these values, only "0" is expected to switch the pages off; an empty string counts as on.
    for (const Case& c : {Case{nullptr, true}, Case{"0", false}, Case{"1", true}, Case{"", true}}) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value) setenv("KESTREL_ATLAS", c.value, 1);
        else unsetenv("KESTREL_ATLAS");
        // EXPECT_EXIT runs the statement in a child process, which reads the switch afresh and
        // reports it as exit code 1 for on, 0 for off.
        EXPECT_EXIT(std::exit(AtlasEnabled() ? 1 : 0), ::testing::ExitedWithCode(c.on ? 1 : 0), "");
    }
    // The variable is removed so tests run later in this process see it unset.
    unsetenv("KESTREL_ATLAS");
}

}  // namespace
}  // namespace kestrel
