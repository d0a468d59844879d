// The picture writers: the name that picks PNG, the BMP layout, and PNG files that decode back
// to the pixels they were given.
#include <algorithm>
#include <cstring>

#include "picture_fixtures.h"

namespace kestrel {
namespace {

using test::PixelAt;

// Reads four bytes little-endian from `at`. The loop starts at the highest byte, so the byte at
// `at` ends up in the low 8 bits.
uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// Looks for the four type letters anywhere in the file, not only at chunk boundaries.
bool HasChunk(const std::vector<uint8_t>& file, const char* type) {
    return std::search(file.begin(), file.end(), type, type + 4) != file.end();
}

// Bottom row first, four pixels a row in the block of which three are written; the second
// row's middle pixel shows the key red 255, green 0, blue 128.
const uint8_t kBlock[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                          10, 11, 12, 128, 0, 255, 13, 14, 15, 0, 0, 0};

// Matches the second row's middle pixel of kBlock, which is stored as blue 128, green 0, red 255.
DrawnKey DefaultKey() {
    DrawnKey key;
    key.present = true;
    key.red = 255, key.blue = 128;
    return key;
}

TEST(ImageNames, OnlyAFinalDotPngInAnyCaseMeansPng) {
    for (const char* png : {"a.PNG", "a.png", "dir/shot.Png", "x.pNg"}) EXPECT_TRUE(IsPngName(png)) << png;
    // ".png" on its own is refused, so something must come before the extension, and a trailing
    // space stops the match.
    for (const char* bmp : {"a.png.bmp", ".png", "a.bmp", "apng", "a.pn", "", "a.png "})
        EXPECT_FALSE(IsPngName(bmp)) << bmp;
}

TEST(BmpLayout, ThreeByTwoPictureHasTwelveByteRowsAndSeventyEightBytes) {
    std::vector<uint8_t> file = EncodeBmp(kBlock, 3, 2, 4, DefaultKey());
    std::string bytes(file.begin(), file.end());
    // 14 bytes of file header plus 40 bytes of info header give 54. Two rows of 3 pixels x 3 bytes
    // = 9 are padded to 12, adding 24 for a total of 78.
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Le32(bytes, 2), 78u);
    EXPECT_EQ(Le32(bytes, 10), 54u);
    EXPECT_EQ(Le32(bytes, 14), 40u);
    EXPECT_EQ(Le32(bytes, 18), 3u);
    EXPECT_EQ(Le32(bytes, 22), 2u);
    // The planes count of 1 sits in the low half and the bit depth of 24 in the high half.
    EXPECT_EQ(Le32(bytes, 26), 1u | 24u << 16);
    EXPECT_EQ(Le32(bytes, 30), 0u);
    EXPECT_EQ(Le32(bytes, 38), 10000u);
    EXPECT_EQ(Le32(bytes, 42), 10000u);
    // The first row is copied straight from kBlock, while block pixel four (bytes 10 to 12) is
    // dropped and the padding follows.
    EXPECT_EQ(bytes.substr(54, 9), std::string("\1\2\3\4\5\6\7\10\11", 9));
    EXPECT_EQ(bytes.substr(66, 9), std::string("\12\13\14\200\0\377\15\16\17", 9));
    ImageBuffer image;
    // With kNoColourKey the key pixel is not cleared when it is read back.
    ASSERT_TRUE(DecodeBmp(file.data(), file.size(), kNoColourKey, image));
    EXPECT_EQ(PixelAt(image, 0, 1), 0x030201FFu) << "bottom row first";
}

TEST(PngWriter, BlockComesBackTopRowFirstWithTheKeyTransparentAndCarriesTheTime) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodePng(kBlock, 3, 2, 4, DefaultKey(), file));
    EXPECT_TRUE(HasChunk(file, "tIME"));
    ImageBuffer image;
    // The reader gets no key, so any transparency must come from the written file itself.
    ASSERT_TRUE(DecodePng(file.data(), file.size(), kNoColourKey, "block.png", image));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(PixelAt(image, 0, 1), 0x030201FFu) << "bottom row first";
    EXPECT_EQ(PixelAt(image, 2, 1), 0x090807FFu);
    // The keyed pixel comes back with alpha 0.
    EXPECT_EQ(PixelAt(image, 1, 0), 0x0000FF00u) << "the key";
    EXPECT_EQ(PixelAt(image, 2, 0), 0x0F0E0DFFu);
}

TEST(PngWriter, RgbaKeepsEveryAlphaAndCarriesNoTime) {
    // The alphas include 0, 1, 128, 254 and 255, and a zero-alpha pixel keeps its colour 9, 8, 7.
    const std::vector<uint8_t> rgba = {255, 0, 0, 255,  0, 255, 0, 128,  0, 0, 255, 1,
                                       9, 8, 7, 0,      1, 2, 3, 254,    4, 5, 6, 255};
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodePngRgba(rgba.data(), 3, 2, file));
    EXPECT_FALSE(HasChunk(file, "tIME"));
    ImageBuffer image;
    ASSERT_TRUE(DecodePng(file.data(), file.size(), kNoColourKey, "rgba.png", image));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    // A byte-exact match shows that every alpha, and the colour under it, comes back unchanged.
    EXPECT_EQ(std::memcmp(image.pixels.get(), rgba.data(), rgba.size()), 0);
}

}  // namespace
}  // namespace kestrel
