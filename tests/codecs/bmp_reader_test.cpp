/*
 * Checks the BMP reader against small files that picture_fixtures.h builds byte by byte and
 * decodes through test::Decode, which tries DecodeBmp first and then DecodePng. Pixels are read
 * back with PixelAt as 0xRRGGBBAA. The cases cover how rows are ordered, 1-, 4- and 8-bit
 * palettes, 32-bit input, the colour key and zero sides. A table of damaged files must each be
 * refused, and the refusal must leave the buffer freed.
 */
#include <climits>

#include "picture_fixtures.h"

namespace kestrel {
namespace {

using test::BmpFile;
using test::PixelAt;
using test::Rows24;

// The key puts red in the low byte and blue in the third, which is the reverse of the 0xRRGGBB
// values given to Rows24, so it matches the pixel written there as 0xFF0080.
constexpr int32_t kDefaultKey = 0x8000FF;  // red 255, green 0, blue 128

TEST(BmpReader, TwentyFourBitRowsComeOutTopRowFirst) {
    BmpFile bmp;
    bmp.width = 3;
    bmp.height = 2;
    // Each row holds 9 bytes of blue, green, red and Rows24 pads it to 12, storing the bottom row
    // first; the reader has to skip that padding and flip the rows back.
    bmp.rows = Rows24(3, 2, {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203});
    ImageBuffer image;
    ASSERT_TRUE(test::Decode(bmp.Bytes(), -1, image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    // PixelAt packs red, green, blue, alpha high to low, so every opaque BMP pixel ends in FF.
    EXPECT_EQ(PixelAt(image, 0, 0), 0x102030FFu);
    EXPECT_EQ(PixelAt(image, 2, 0), 0x708090FFu);
    EXPECT_EQ(PixelAt(image, 0, 1), 0xA0B0C0FFu);
    EXPECT_EQ(PixelAt(image, 2, 1), 0x010203FFu);
}

TEST(BmpReader, NegativeHeightIsReadBottomUpAnyway) {
    BmpFile bmp;
    bmp.width = 1;
    bmp.height = -2;
    bmp.rows = Rows24(1, 2, {0x111111, 0x222222});  // stored: 0x222222 first
    ImageBuffer image;
    ASSERT_TRUE(test::Decode(bmp.Bytes(), -1, image));
    // The height comes back as its absolute value, yet the first stored row is still placed at the
    // bottom.
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x111111FFu);
    EXPECT_EQ(PixelAt(image, 0, 1), 0x222222FFu);
}

TEST(BmpReader, IndexedDepthsPickPaletteEntriesInBitOrder) {
    std::string palette4;  // 16 entries: blue, green, red, unused
    for (int i = 0; i < 16; ++i) palette4 += std::string{char(i), char(i * 2), char(i * 3), 0};

    BmpFile one;  // 9 pixels: the second byte holds the ninth, most significant bit first
    one.width = 9;
    one.bits = 1;
    one.palette = std::string("\0\0\0\0", 4) + std::string("\xFF\xFF\xFF\0", 4);
    one.rows = std::string("\xA0\x80\0\0", 4);  // 1010 0000 | 1000 0000
    ImageBuffer image;
    ASSERT_TRUE(test::Decode(one.Bytes(), -1, image));
    std::vector<uint32_t> expected = {1, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(PixelAt(image, x, 0), expected[x] ? 0xFFFFFFFFu : 0x000000FFu) << x;

    BmpFile four;
    four.width = 3;
    four.bits = 4;
    four.palette = palette4;
    four.rows = std::string("\x5A\xC0\0\0", 4);  // indices 5, 10, 12
    ASSERT_TRUE(test::Decode(four.Bytes(), -1, image));
    // Palette entry i holds blue i, green 2i and red 3i. So index 5 gives red 15 (0x0F), green 10
    // (0x0A) and blue 5, and index 12 gives 0x24, 0x18, 0x0C; the high nibble is read first.
    EXPECT_EQ(PixelAt(image, 0, 0), 0x0F0A05FFu);
    EXPECT_EQ(PixelAt(image, 1, 0), 0x1E140AFFu);
    EXPECT_EQ(PixelAt(image, 2, 0), 0x24180CFFu);

    BmpFile core;  // 12-byte header: 2^bits entries of 3 bytes
    core.headerSize = 12;
    core.width = 2;
    core.bits = 8;
    for (int i = 0; i < 256; ++i) core.palette += std::string{char(i), char(255 - i), char(7)};
    core.rows = std::string("\x03\xFE\0\0", 4);
    ASSERT_TRUE(test::Decode(core.Bytes(), -1, image));
    // Index 3 maps to blue 3, green 252 (0xFC) and red 7. Index 0xFE maps to green 1 and red 7,
    // which shows the 3-byte entries are walked without a fourth byte.
    EXPECT_EQ(PixelAt(image, 0, 0), 0x07FC03FFu);
    EXPECT_EQ(PixelAt(image, 1, 0), 0x0701FEFFu);
}

TEST(BmpReader, ThirtyTwoBitIgnoresTheFourthByte) {
    BmpFile bmp;
    bmp.width = 2;
    bmp.bits = 32;
    bmp.rows = std::string("\x01\x02\x03\x00\x04\x05\x06\x80", 8);
    ImageBuffer image;
    ASSERT_TRUE(test::Decode(bmp.Bytes(), -1, image));
    // The bytes are blue, green, red, extra. The extra byte, 0x00 or 0x80, never reaches the
    // alpha, which stays FF.
    EXPECT_EQ(PixelAt(image, 0, 0), 0x030201FFu);
    EXPECT_EQ(PixelAt(image, 1, 0), 0x060504FFu);
}

TEST(BmpReader, ColourKeyClearsOnlyExactMatches) {
    BmpFile bmp;
    bmp.width = 3;
    bmp.rows = Rows24(3, 1, {0xFF0080, 0xFF00FF, 0x000000});  // key colour, magenta, black
    ImageBuffer image;
    ASSERT_TRUE(test::Decode(bmp.Bytes(), kDefaultKey, image));
    // An exact match turns all four bytes to zero, colour included.
    EXPECT_EQ(PixelAt(image, 0, 0), 0u);
    // Magenta differs from the key only in blue, so it stays opaque.
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF00FFFFu);
    EXPECT_EQ(PixelAt(image, 2, 0), 0x000000FFu);

    ASSERT_TRUE(test::Decode(bmp.Bytes(), 0, image));  // the font key: black
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0080FFu);
    EXPECT_EQ(PixelAt(image, 2, 0), 0u);

    // With -1 nothing is keyed, so the key colour stays opaque.
    ASSERT_TRUE(test::Decode(bmp.Bytes(), -1, image));
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0080FFu);
}

TEST(BmpReader, WideRowsKeepEveryPixelAndKey) {
    // Rows of 18, 21, 39 and 192 bytes need 2, 3, 1 and 0 padding bytes, so each padding length is
    // passed through.
    for (int width : {6, 7, 13, 64}) {
        std::vector<uint32_t> rgb;
        // Every fifth value is the key colour, so keyed pixels land at shifting columns in each
        // row.
        for (int i = 0; i < width * 3; ++i) rgb.push_back(i % 5 == 2 ? 0xFF0080 : uint32_t(i * 0x0A0B0C + 7) & 0xFFFFFF);
        BmpFile bmp;
        bmp.width = width;
        bmp.height = 3;
        bmp.rows = Rows24(width, 3, rgb);
        ImageBuffer image;
        ASSERT_TRUE(test::Decode(bmp.Bytes(), kDefaultKey, image));
        for (int i = 0; i < width * 3; ++i) {
            // A keyed pixel is expected as all zero, and any other as its 0xRRGGBB shifted up with
            // alpha FF.
            uint32_t want = rgb[i] == 0xFF0080 ? 0 : rgb[i] << 8 | 0xFF;
            ASSERT_EQ(PixelAt(image, i % width, i / width), want) << width << " wide, pixel " << i;
        }
    }
}

TEST(BmpReader, ZeroSidesDecodeToAnEmptyPicture) {
    BmpFile bmp;
    bmp.width = 0;
    bmp.height = 5;
    ImageBuffer image;
    // With zero width no pixel rows are needed, and decoding still succeeds.
    ASSERT_TRUE(test::Decode(bmp.Bytes(), -1, image));
    EXPECT_EQ(image.width, 0);
}

struct HostileBmp {
    const char* what;
    std::string bytes;
};

// Every entry starts from one valid 2 x 2 24-bit file. `with` changes a copy of it, so `good`
// itself stays unchanged and each entry differs from `valid` in a single respect.
std::vector<HostileBmp> HostileBmps() {
    BmpFile good;
    good.width = 2;
    good.height = 2;
    good.rows = Rows24(2, 2, {1, 2, 3, 4});
    std::string valid = good.Bytes();
    auto with = [&](auto change) {
        BmpFile b = good;
        change(b);
        return b.Bytes();
    };
    std::string palette2("\0\0\0\0\xFF\xFF\xFF\0", 8);
    // 65536 x 65536 is 2^32, which wraps to 0 in a 32-bit product. 8192 x 8192 is 67,108,864
    // pixels, with each side under 16385.
    return {
        {"empty file", ""},
        {"only the magic", "BM"},
        {"wrong magic", "MB" + valid.substr(2)},
        {"header cut short", valid.substr(0, 30)},
        {"header size 0", with([](BmpFile& b) { b.headerSize = 0; })},
        {"header size 108", with([](BmpFile& b) { b.headerSize = 108; })},
        {"2 bits", with([](BmpFile& b) { b.bits = 2; })},
        {"12 bits", with([](BmpFile& b) { b.bits = 12; })},
        {"65535 bits", with([](BmpFile& b) { b.bits = 65535; })},
        {"negative width", with([](BmpFile& b) { b.width = -2; })},
        {"width INT_MIN", with([](BmpFile& b) { b.width = INT_MIN; })},
        {"height INT_MIN", with([](BmpFile& b) { b.height = INT_MIN; })},
        {"width INT_MAX", with([](BmpFile& b) { b.width = INT_MAX; })},
        {"side over the cap", with([](BmpFile& b) { b.width = 16385; })},
        {"65536 x 65536 overflows 32 bits",
         with([](BmpFile& b) { b.width = 65536; b.height = 65536; })},
        {"8192 x 8192 over the total cap", with([](BmpFile& b) { b.width = b.height = 8192; })},
        {"rows cut short", valid.substr(0, valid.size() - 1)},
        {"pixel data offset beyond the file", with([](BmpFile& b) { b.dataOffset = 0xFFFFFFFF; })},
        {"pixel data offset past the end",
         with([&](BmpFile& b) { b.dataOffset = int64_t(valid.size()) + 100; })},
        {"indexed without palette", with([](BmpFile& b) { b.bits = 8; b.rows = std::string(8, '\0'); })},
        {"palette index beyond the palette", with([&](BmpFile& b) {
             b.bits = 8;
             b.palette = palette2;
             // The palette has two entries, so the index 5 in the first row is out of range.
             b.rows = std::string("\x01\x05\0\0\x00\x01\0\0", 8);
         })},
        {"4-bit index beyond the palette", with([&](BmpFile& b) {
             b.bits = 4;
             b.palette = palette2;
             // 0x1F holds the indices 1 and 15, and 15 is beyond the two entries.
             b.rows = std::string("\x1F\0\0\0\x00\0\0\0", 8);
         })},
        {"core header with 2^24 palette entries", with([](BmpFile& b) {
             b.headerSize = 12;
             // With a 12-byte header and the default 24 bits, the implied 2^24 three-byte entries
             // far exceed the 64 palette bytes provided.
             b.palette = std::string(64, '\0');
         })},
        {"core header with 32 bits and a palette", with([](BmpFile& b) {
             b.headerSize = 12;
             // At 32 bits a core palette would imply 2^32 entries.
             b.bits = 32;
             b.palette = std::string(64, '\0');
         })},
    };
}

TEST(BmpReader, HostileFilesFailCleanly) {
    // Only DecodeBmp runs here. ExpectRefused sizes the buffer to 4 x 4 first, so a refusal must
    // also reset the width and free the pixels.
    for (const HostileBmp& file : HostileBmps()) test::ExpectRefused(file.bytes, file.what);
}

}  // namespace
}  // namespace kestrel
