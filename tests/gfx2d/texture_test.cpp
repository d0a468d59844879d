/*
 * Tests that turn decoded pictures into GL textures, from the low-level buffer steps up to loading
 * through the public commands. The first group calls the preparation helpers directly on small
 * RGBA buffers built with Texels: side rounding, the flipped and clipped copy, colour bleeding
 * into transparent texels, normal-map making and mip halving. A death test then checks that GL
 * running out of memory during an upload ends the child with runtime error 7. The SpriteLoading
 * fixture writes BMP files into a temporary folder, loads them into slots of the global Sprites()
 * table and reads the textures back from GL. TearDown restores the colour keys that tests change,
 * so no key setting leaks into the next test.
 */
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "gfx2d/images.h"
#include "data/data_files.h"
#include "data/data_files_c.h"
#include "data/shoebox_c.h"
#include "gfx2d/sprite_table_c.h"
#include "image_fixtures.h"
#include "support/faults.h"
#include "support/process.h"

namespace kestrel {
namespace {

using test::BmpFile;
using test::Rows24;

// A texel buffer of w x h, all transparent black, with a few texels set.
struct Texels {
    int width, height;
    std::vector<uint8_t> bytes;
    Texels(int w, int h) : width(w), height(h), bytes(size_t(w) * h * 4, 0) {}
    // Texels are row-major, four bytes each, and x and y must lie inside the buffer; in a 4-wide
    // buffer (1,2) starts at byte (2*4+1)*4 = 36.
    uint8_t* at(int x, int y) { return bytes.data() + (size_t(y) * width + x) * 4; }
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* t = at(x, y);
        t[0] = r, t[1] = g, t[2] = b, t[3] = a;
    }
    uint32_t Get(int x, int y) {
        uint8_t* t = at(x, y);
        // Packs as 0xRRGGBBAA so expectations read in channel order; r=0x64, g=0x0A, b=0, a=0xFF
        // gives 0x640A00FF.
        return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
    }
};

TEST(TexturePreparation, SidesArePowersOfTwoOfAtLeastTwo) {
    // Each pair is a size and its expected side: rounded up to a power of two, with 0 and 1 still
    // giving 2, so 5 gives 8 and 640 gives 1024.
    std::pair<int, int> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {640, 1024}, {16384, 16384}};
    for (auto [size, side] : cases) EXPECT_EQ(TextureSide(size), side) << size;
}

TEST(TexturePreparation, RectangleIsCopiedUpsideDownAndClippedToThePicture) {
    ImageBuffer image;
    ASSERT_TRUE(image.Resize(3, 2));
    // Pixel i gets 10*(i+1) in all four bytes, so picture row 0 holds 10, 20, 30 and row 1 holds
    // 40, 50, 60.
    for (int i = 0; i < 6; ++i) std::memset(image.pixels.get() + i * 4, 10 * (i + 1), 4);
    Texels t(4, 4);
    // The rectangle starts at picture column 1, is 3 by 3 and writes into a 4-wide texture;
    // flipped, picture row r lands on texture row 2-r.
    CopyUpsideDown(image, 1, 0, 3, 3, t.bytes.data(), 4);  // one column and one row beyond
    EXPECT_EQ(t.Get(0, 2), 0x14141414u);  // picture row 0, column 1 lands on texture row 2
    EXPECT_EQ(t.Get(1, 2), 0x1E1E1E1Eu);
    EXPECT_EQ(t.Get(2, 2), 0u);           // column 3 is outside the picture
    EXPECT_EQ(t.Get(0, 1), 0x32323232u);  // picture row 1
    EXPECT_EQ(t.Get(0, 0), 0u);           // picture row 2 does not exist
    CopyUpsideDown(image, -5, 1, 2, 1, t.bytes.data(), 4);  // wholly outside: nothing
}

TEST(TexturePreparation, TransparentTexelsTakeTheMeanOfOpaqueInnerNeighbours) {
    Texels t(4, 4);
    t.Set(1, 1, 100, 10, 0, 255);
    t.Set(2, 1, 200, 21, 0, 255);
    t.Set(0, 0, 255, 255, 255, 255);  // on the border: never a source
    // Sources are the opaque texels among the eight around a transparent one, leaving out the
    // outer rows and columns. For example (3,0) sees only (2,1) as a source, giving 200 and 21.
    // The bled texels keep alpha 0.
    BleedColours(t.bytes.data(), 4, 4);
    EXPECT_EQ(t.Get(1, 2), 0x960F0000u);  // (100 + 200) / 2, (10 + 21) / 2 truncated
    EXPECT_EQ(t.Get(0, 1), 0x640A0000u);
    EXPECT_EQ(t.Get(3, 0), 0xC8150000u);
    EXPECT_EQ(t.Get(3, 3), 0u);           // no opaque neighbour
    EXPECT_EQ(t.Get(1, 1), 0x640A00FFu);  // opaque texels keep their colour
    EXPECT_EQ(t.Get(0, 0), 0xFFFFFFFFu);
}

TEST(TexturePreparation, NormalMapFollowsTheBlueSlopeAcrossTheWrap) {
    Texels t(4, 4);
    for (int y = 0; y < 4; ++y) t.Set(2, y, 0, 0, 255, 77);
    // The slope comes from the blue channel of the left and right neighbours, wrapping at the
    // edges. Column 1 sees 0 then 255, column 3 sees 255 then the wrapped column 0, and column 0
    // sees 0 on both sides.
    MakeNormalMap(t.bytes.data(), 4, 4);
    // Column 1 rises to the right, column 3 falls to the wrapped-around column 0.
    EXPECT_EQ(t.Get(1, 0), 0x037F9E00u);
    EXPECT_EQ(t.Get(3, 2), 0xFB7F9E00u);
    EXPECT_EQ(t.Get(0, 1), 0x7F7FFF00u);  // flat around it
    EXPECT_EQ(t.Get(2, 3), 0x7F7FFF4Du);  // alpha kept
}

TEST(TexturePreparation, HalvingAveragesBlocksDownToOneTexel) {
    Texels t(4, 2);
    for (int x = 0; x < 4; ++x) {
        t.Set(x, 0, uint8_t(x * 40), 0, 0, 255);
        t.Set(x, 1, uint8_t(x * 40 + 20), 0, 0, 0);
    }
    int w = 4, h = 2;
    // The smaller level is written in place at the start of the buffer, and w and h are updated
    // through their references.
    HalveLevel(t.bytes.data(), w, h);
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 1);
    // Alpha 255, 255, 0, 0 averages to 127.5, which shows as 128 in the next checks.
    EXPECT_EQ(t.Get(0, 0) >> 24, 30u);   // (0 + 40 + 20 + 60) / 4
    EXPECT_EQ(t.Get(1, 0) >> 24, 110u);
    EXPECT_EQ(t.Get(1, 0) & 0xFF, 128u);  // alpha averaged too (rounded)
    // With h already 1, only horizontal pairs are averaged: (30 + 110) / 2 = 70, and h stays 1.
    HalveLevel(t.bytes.data(), w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(t.Get(0, 0) >> 24, 70u);
}

// GL's memory running out during an upload ends the program with runtime error 7 and its log
// line, as any allocation that fails does. The child is the test program run anew (a death
// test), so its window and GL context are its own.
TEST(TextureUpload, GlRunningOutOfMemoryIsRuntimeError7) {
    if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (test::SanitizerReservesAddressSpace()) GTEST_SKIP() << "the sanitizer's shadow memory outgrows any memory limit";
    constexpr int kSide = 4096;
    constexpr size_t kExtraBytes = size_t(96) << 20;  // our 64 MiB of texels fit, GL's copy of them not
    test::TempTmpdir dir;
    // Static because the atexit handler is a captureless lambda converted to a function pointer,
    // so it cannot capture dir.
    static std::string childFolder;
    childFolder = dir.path();
    // Setup failures end with 100, and a returning upload ends with 101. std::_Exit skips atexit
    // handlers, so the "log:" line and exit code 7 can only come from the child ending through a
    // normal exit.
    EXPECT_EXIT(
        {
            std::atexit([] {
                std::fprintf(stderr, "log: %s", test::ReadFile(ErrorLogPath()).c_str());
                std::filesystem::remove_all(childFolder);  // no destructor runs in the child
            });
            platform::WindowRequest request;
            request.width = 64;
            request.height = 64;
            if (!platform::WindowOpen(request)) std::_Exit(100);
            ImageBuffer image;
            if (!image.Resize(kSide, kSide)) std::_Exit(100);
            std::memset(image.pixels.get(), 0x5A, size_t(kSide) * kSide * 4);
            if (!test::LimitAddressSpace(kExtraBytes)) std::_Exit(100);
            uint32_t texture = 0;
            UploadImage(image, 0, 0, 0, 0, &texture, nullptr, false, false);
            std::_Exit(101);
        },
        ::testing::ExitedWithCode(7), "log: Runtime error 7 \\(");
}

// Loading through the real commands, with textures read back from GL.
class SpriteLoading : public test::GlTest {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir.File(name);
        test::WriteFile(path, bytes);
        return path;
    }
    // The colours are 0xRRGGBB with the top picture row first, as the next test's texel checks
    // show.
    std::string Bmp(const std::string& name, int w, int h, const std::vector<uint32_t>& rgb) {
        BmpFile bmp;
        bmp.width = w;
        bmp.height = h;
        bmp.rows = Rows24(w, h, rgb);
        return Write(name, bmp.Bytes());
    }
    // This is the global sprite table, shared by all tests in the process.
    static const SpriteSlot& Slot(int n) { return Sprites().slots[n]; }
    static uint32_t Texel(const std::vector<uint8_t>& texels, int width, int x, int y) {
        const uint8_t* t = texels.data() + (size_t(y) * width + x) * 4;
        return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
    }
    // Tests change the keys through SetTransparentColour, so both are reset; font key 0 is what
    // makes the font test's black background transparent.
    void TearDown() override {
        Sprites().spriteColourKey = kDefaultSpriteKey;
        Sprites().fontColourKey = 0;
    }

    test::TempDir dir;
};

TEST_F(SpriteLoading, ThreeByTwoPictureFillsAFourByTwoTextureUpsideDown) {
    std::string path = Bmp("small.bmp", 3, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203});
    // LoadSprite returns 1 on success and 0 on failure.
    ASSERT_EQ(LoadSprite(path.c_str(), 1), 1);
    double w = 0, h = 0;
    GetSpriteSize(1, w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // Width 3 rounds to 4, and height 2 is already a power of two.
    EXPECT_EQ(Slot(1).textureWidth, 4);
    EXPECT_EQ(Slot(1).textureHeight, 2);
    int tw = 0, th = 0;
    std::vector<uint8_t> texels = test::TextureTexels(Slot(1).texture, 0, &tw, &th);
    ASSERT_EQ(tw, 4);
    ASSERT_EQ(th, 2);
    EXPECT_EQ(Texel(texels, tw, 0, 0), 0xA0B0C0FFu);  // texture row 0: the bottom picture row
    EXPECT_EQ(Texel(texels, tw, 2, 0), 0x010203FFu);
    EXPECT_EQ(Texel(texels, tw, 1, 1), 0x405060FFu);
    EXPECT_EQ(Texel(texels, tw, 3, 1), 0u);  // padding: a two-row texture has no inner row to bleed from
}

TEST_F(SpriteLoading, OnePixelGetsATwoByTwoTextureWithAFullMipmapChain) {
    // A 1x1 picture gets the minimum side of 2, so level 1 of the mipmap texture is 1x1.
    ASSERT_EQ(LoadSprite(Bmp("dot.bmp", 1, 1, {0x336699}).c_str(), 2), 1);
    EXPECT_EQ(Slot(2).textureWidth, 2);
    EXPECT_EQ(Slot(2).textureHeight, 2);
    ASSERT_NE(Slot(2).mipmapTexture, 0u);
    int w = 0, h = 0;
    std::vector<uint8_t> top = test::TextureTexels(Slot(2).mipmapTexture, 1, &w, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    GLint minFilter = 0;
    // Queries whichever texture is bound to GL_TEXTURE_2D at this point.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(SpriteLoading, DefaultKeyIsTransparentAndMagentaIsNot) {
    ASSERT_EQ(LoadSprite(Bmp("keyed.bmp", 2, 1, {0xFF0080, 0xFF00FF}).c_str(), 3), 1);
    int tw = 0, th = 0;
    std::vector<uint8_t> texels = test::TextureTexels(Slot(3).texture, 0, &tw, &th);
    // Byte 3 is the alpha of texel (0,0), the key-coloured pixel.
    EXPECT_EQ(texels[3], 0);
    EXPECT_EQ(Texel(texels, tw, 1, 0), 0xFF00FFFFu);

    // -1 turns sprite keying off, so the reload of slot 3 keeps 0xFF0080 opaque.
    SetTransparentColour(-1);
    ASSERT_EQ(LoadSprite(Bmp("keyed.bmp", 2, 1, {0xFF0080, 0xFF00FF}).c_str(), 3), 1);
    texels = test::TextureTexels(Slot(3).texture, 0, &tw, &th);
    EXPECT_EQ(Texel(texels, tw, 0, 0), 0xFF0080FFu);
}

TEST_F(SpriteLoading, FontSlotsKeyBlackAndSkipMipmapsAndBleeding) {
    std::vector<uint32_t> sheet(9, 0x000000);
    // It sits in the middle row, so the upside-down copy still puts it on texture row 1.
    sheet[5] = 0xFFFFFF;  // right column, middle row
    std::string path = Bmp("font.bmp", 3, 3, sheet);
    int font = kFirstFontSlot + 5;
    ASSERT_TRUE(LoadImageIntoSlot(font, path.c_str(), Sprites().fontColourKey, false));
    EXPECT_EQ(Slot(font).mipmapTexture, 0u);
    int tw = 0, th = 0;
    std::vector<uint8_t> texels = test::TextureTexels(Slot(font).texture, 0, &tw, &th);
    EXPECT_EQ(Texel(texels, tw, 0, 0), 0u);  // black background: transparent, no colour bled in
    EXPECT_EQ(Texel(texels, tw, 2, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Texel(texels, tw, 3, 1), 0u);
    GLint magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(magFilter, GL_NEAREST);

    ASSERT_EQ(LoadSprite(path.c_str(), 4), 1);  // the same sheet as a sprite keeps its black
    texels = test::TextureTexels(Slot(4).texture, 0, &tw, &th);
    EXPECT_EQ(Texel(texels, tw, 0, 0), 0x000000FFu);
    // Transparent padding next to the picture takes its colour, for clean linear filtering.
    EXPECT_EQ(Texel(texels, tw, 3, 1), 0x7F7F7F00u);  // mean of white and black
}

TEST_F(SpriteLoading, PngAlphaIsKeptWhateverTheKey) {
    std::string path = std::string(KESTREL_SHARED_DIR) + "/pngsuite/primary/basn6a08.png";
    test::Rgba reference;
    ASSERT_TRUE(test::ReadReference(std::string(KESTREL_SHARED_DIR) + "/pngsuite/primary_check/basn6a08.png", reference));
    // The key is built from the first reference pixel's colour bytes, so that pixel would lose its
    // alpha if keying applied to PNG alpha.
    SetTransparentColour(reference.pixels[0] | reference.pixels[1] << 8 | reference.pixels[2] << 16);
    ASSERT_EQ(LoadSprite(path.c_str(), 5), 1);
    int tw = 0, th = 0;
    std::vector<uint8_t> texels = test::TextureTexels(Slot(5).texture, 0, &tw, &th);
    ASSERT_EQ(tw, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Texture row y matches reference row 31-y, because uploads are upside down.
            const uint8_t* want = reference.pixels.data() + (size_t(31 - y) * 32 + x) * 4;
            ASSERT_EQ(texels[(size_t(y) * 32 + x) * 4 + 3], want[3]) << x << "," << y;
            // Colour is compared only where alpha is set, since transparent texels may hold bled
            // colour.
            if (want[3]) ASSERT_EQ(std::memcmp(&texels[(size_t(y) * 32 + x) * 4], want, 3), 0);
        }
}

TEST_F(SpriteLoading, FailedLoadsLeaveTheSlotEmpty) {
    std::string good = Bmp("good.bmp", 2, 2, {1, 2, 3, 4});
    BmpFile empty;
    empty.width = 0;
    BmpFile hostile;
    hostile.width = INT32_MIN;
    const std::string failures[] = {dir.File("missing.bmp"), Write("empty.bmp", empty.Bytes()),
                                    Write("hostile.bmp", hostile.Bytes()), Write("text.png", "not a picture"),
                                    ""};
    for (const std::string& failing : failures) {
        // Reloading the good picture each time means every failure has to clear a filled slot.
        ASSERT_EQ(LoadSprite(good.c_str(), 6), 1);
        EXPECT_EQ(LoadSprite(failing.c_str(), 6), 0) << failing;
        EXPECT_EQ(Slot(6).texture, 0u) << failing;
        EXPECT_EQ(Slot(6).mipmapTexture, 0u);
        EXPECT_EQ(Slot(6).textureWidth, -1);
        EXPECT_EQ(Slot(6).width, 0);
        double w = 1, h = 1;
        GetSpriteSize(6, w, h);
        EXPECT_EQ(w + h, 0);
    }
}

// A GL error that earlier calls left is not taken for the upload's own: the load goes through.
TEST_F(SpriteLoading, AnEarlierGlErrorIsNotTheUploads) {
    constexpr GLenum kNoCapability = 0x7FFF;
    std::string path = Bmp("one.bmp", 1, 1, {0x102030});
    // 0x7FFF is not a capability, so GL records GL_INVALID_ENUM before the load starts.
    glEnable(kNoCapability);
    ASSERT_EQ(LoadSprite(path.c_str(), 1), 1);
    EXPECT_NE(Slot(1).texture, 0u);
    // The load also leaves no error pending afterwards.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteLoading, NumbersOutsideTheTableAreRefused) {
    std::string good = Bmp("good.bmp", 2, 2, {1, 2, 3, 4});
    // These are negative, past the table, far out of int range, and NaN; each is refused for both
    // loading and size queries.
    for (double number : {-1.0, 65536.0, 1e300, std::nan("")}) {
        EXPECT_EQ(LoadSprite(good.c_str(), number), 0) << number;
        double w = 1, h = 1;
        GetSpriteSize(number, w, h);
        EXPECT_EQ(w + h, 0) << number;
    }
    // 7.9 selects slot 7, as the next check confirms.
    EXPECT_EQ(LoadSprite(good.c_str(), 7.9), 1);  // truncated toward zero
    EXPECT_EQ(Slot(7).width, 2);
}

TEST_F(SpriteLoading, AnimationFrameSizeIsSetOnlyWhenLoaded) {
    std::string good = Bmp("strip.bmp", 4, 2, std::vector<uint32_t>(8, 0x123456));
    // With these arguments the 4x2 strip is cut into 2x2 frames.
    ASSERT_EQ(LoadAnimation(good.c_str(), 8, 2.7, 2), 1);
    EXPECT_EQ(Slot(8).frameWidth, 2);
    EXPECT_EQ(Slot(8).frameHeight, 2);
    EXPECT_EQ(LoadAnimation(dir.File("none.bmp").c_str(), 8, 9, 9), 0);
    EXPECT_EQ(Slot(8).frameWidth, 2);  // clearing a slot leaves the frame size alone
}

TEST_F(SpriteLoading, BumpTexturesBecomeNormalMapsWithTheFixedKey) {
    SetTransparentColour(-1);
    // The first colour is the top-left pixel, which is texture (0,1) in the 2x2 texture.
    ASSERT_EQ(LoadBumpTexture(Bmp("flat.bmp", 2, 2, {0xFF0080, 0x0000FF, 0x0000FF, 0x0000FF}).c_str(), 9), 1);
    int tw = 0, th = 0;
    std::vector<uint8_t> texels = test::TextureTexels(Slot(9).texture, 0, &tw, &th);
    EXPECT_EQ(texels[(size_t(1) * tw + 0) * 4 + 3], 0) << "keyed although sprite keying is off";
    EXPECT_EQ(Texel(texels, tw, 1, 0) & 0xFF, 0xFFu);
}

TEST_F(SpriteLoading, ArchiveEntryIsFoundAndItsCopyDeletedAtTheNextLookup) {
    std::string picture = test::ReadFile(std::string(KESTREL_SHARED_DIR) + "/pngsuite/primary/basn2c08.png");
    std::vector<uint8_t> archive;
    ASSERT_TRUE(BuildShoeboxArchive({{"TILE.PNG", {picture.begin(), picture.end()}}}, true, archive));
    std::string archivePath = Write("pictures.sbx", std::string(archive.begin(), archive.end()));
    // Lookups now go to this archive as well; the last line resets it so later tests read from
    // disk.
    SetShoebox(archivePath.c_str(), "");
    // No such file is written to disk; the load is served from the archive's TILE.PNG entry.
    ASSERT_EQ(LoadSprite(dir.File("gfx/tile.png").c_str(), 10), 1);
    EXPECT_EQ(Slot(10).width, 32);
    std::string copy = ImageShoebox.extractedPath;
    ASSERT_TRUE(test::FileExists(copy));
    // This lookup fails, yet it still removes the copy extracted for the previous load.
    EXPECT_EQ(LoadSprite(dir.File("gfx/absent.png").c_str(), 11), 0);
    EXPECT_FALSE(test::FileExists(copy));
    SetShoebox("", "");
}

}  // namespace
}  // namespace kestrel
