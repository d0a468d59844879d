// BMP layouts beyond the plain 12- and 40-byte ones: every header size, bit fields, 16 bits,
// 2-bit palettes, RLE8 and RLE4, each built here field by field and compared pixel for pixel
// with what the test works out on its own; then damaged variants of them.
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "picture_fixtures.h"

namespace kestrel {
namespace {

using test::PixelAt;
using test::PutLe;

// These values are written into the header's compression field. The damaged cases also write 3 and
// 4 as plain numbers into a 64-byte header, under other names.
enum : uint32_t {
    kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5, kAlphaBitFields = 6
};

// A BMP of any layout. Masks go inside a header of 52 bytes or more, else right after it.
struct Layout {
    // The header size also picks the field layout. A 12-byte header uses 16-bit width, height,
    // planes and bits fields; every other size uses the 32-bit layout.
    uint32_t headerSize = 40;
    int64_t width = 1;
    // In a 12-byte header only the low two bytes are written, so -3 is stored as 0xFFFD.
    int64_t height = 1;  // negative: top row stored first
    uint32_t bits = 24;
    uint32_t compression = kRgb;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> masks;
    std::string palette;  // 3 bytes an entry after a 12-byte header, 4 after the others
    std::string gap;      // bytes between the palette and the pixels
    std::string pixels;
    // This lets a damaged case point the pixels into the header, past the end, or at 4 GB.
    int64_t dataOffset = -1;  // -1: right after the gap

    std::string Bytes() const {
        // The header holds headerSize - 4 bytes because its own size field is written at the end
        // of the file header. For header size 20 that is 16 bytes.
        std::string header(headerSize - 4, '\0');
        // The value is written little-endian, and bytes past the header are dropped without
        // notice. With header size 16 (12 bytes here), compression at 12, image size at 16 and
        // colours used at 28 all fall away, leaving only width, height, planes and bits.
        auto put = [&](size_t at, uint64_t value, int bytes) {
            for (int i = 0; i < bytes && at + i < header.size(); ++i)
                header[at + i] = char(value >> (8 * i));
        };
        std::string trailing;
        if (headerSize == 12) {
            put(0, uint64_t(width), 2), put(2, uint64_t(height), 2), put(4, 1, 2), put(6, bits, 2);
        } else {
            put(0, uint64_t(width), 4), put(4, uint64_t(height), 4), put(8, 1, 2), put(10, bits, 2);
            // The image-size field is always the byte count of `pixels`, RLE stream or not.
            // Colours used lands at file offset 14 + 4 + 28 = 46.
            put(12, compression, 4), put(16, pixels.size(), 4), put(28, coloursUsed, 4);
            for (size_t i = 0; i < masks.size(); ++i) {
                // Three masks at 36, 40 and 44 fit into the 48 bytes of a 52-byte header, and four
                // masks fit into a 56-byte one. A 40-byte header instead gets its masks after it,
                // where they shift the palette and pixels along.
                if (headerSize >= 52) put(36 + 4 * i, masks[i], 4);
                else PutLe(trailing, masks[i], 4);
            }
        }
        // Example: a 40-byte header with three masks after it and no palette gives 14 + 40 + 12 =
        // 66.
        int64_t offset = 14 + headerSize + trailing.size() + palette.size() + gap.size();
        std::string out = "BM";
        // The file-size field always counts the pixels from the computed offset, even when
        // dataOffset overrides where they are said to start.
        PutLe(out, offset + pixels.size(), 4);
        PutLe(out, 0, 4);
        PutLe(out, uint64_t(dataOffset >= 0 ? dataOffset : offset), 4);
        PutLe(out, headerSize, 4);
        // The order is file header, info header, trailing masks, palette, gap, pixels. A
        // dataOffset of -1 makes the stated offset match this order.
        return out + header + trailing + palette + gap + pixels;
    }
};

// Rows of `bits`-bit values (the first value leftmost, most significant bits first below 8
// bits, little-endian above), each row padded to four bytes.
std::string PackRows(const std::vector<uint32_t>& values, int width, uint32_t bits) {
    std::string out;
    for (size_t start = 0; start < values.size(); start += size_t(width)) {
        // Each row is rounded up to whole 32-bit words. Width 5 at 16 bits needs 80 bits, so (80 +
        // 31) / 32 * 4 = 12 bytes, 2 of them padding.
        std::string row((size_t(width) * bits + 31) / 32 * 4, '\0');
        for (int x = 0; x < width; ++x) {
            uint32_t v = values[start + size_t(x)];
            // Below 8 bits, values are ORed into a zeroed byte, so each value must already fit in
            // `bits`. At 2 bits, x = 1 starts at bit 2 and is shifted by 8 - 2 - 2 = 4, the second
            // pair from the top.
            if (bits < 8) {
                size_t bit = size_t(x) * bits;
                row[bit / 8] = char(uint8_t(row[bit / 8]) | v << (8 - bits - bit % 8));
            } else {
                // 24 bits writes three bytes of v and 32 bits writes four; higher bits of v are
                // dropped.
                for (uint32_t b = 0; b < bits / 8; ++b)
                    row[size_t(x) * bits / 8 + b] = char(v >> (8 * b));
            }
        }
        out += row;
    }
    return out;
}

// Red is the top byte and alpha the bottom one; this is the packing that every expected pixel is
// compared in against PixelAt.
uint32_t Rgba(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 0xFF) {
    return red << 24 | green << 16 | blue << 8 | alpha;
}

// The colour key (red | green << 8 | blue << 16) that matches a pixel as PixelAt gives it.
int32_t KeyOf(uint32_t rgba) {
    // Example: Rgba(0x10, 0x20, 0x30) is 0x102030FF, which becomes 0x10 | 0x20 << 8 | 0x30 << 16 =
    // 0x302010. Alpha is dropped, so a key matches whatever the alpha is.
    return int32_t(rgba >> 24 | (rgba >> 16 & 0xFF) << 8 | (rgba >> 8 & 0xFF) << 16);
}

// Each int is cut to a char, so the values are meant as bytes from 0 to 255.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(v);
    return out;
}

// The uncompressed 12- and 40-byte layouts keep reading a negative height bottom row first.
bool OldLayout(const Layout& layout) {
    return layout.compression == kRgb && (layout.headerSize == 12 || layout.headerSize == 40);
}

// Decodes, and checks that each stored row landed where the height's sign says.
void ExpectPicture(const Layout& layout, int32_t key, const std::vector<uint32_t>& storedOrder,
                   const std::string& what) {
    ImageBuffer image;
    ASSERT_TRUE(test::Decode(layout.Bytes(), key, image)) << what;
    int32_t width = int32_t(layout.width), height = int32_t(std::abs(layout.height));
    ASSERT_EQ(image.width, width) << what;
    ASSERT_EQ(image.height, height) << what;
    // A negative height puts the top row first in every layout except the old uncompressed ones,
    // which still store the bottom row first.
    bool topFirst = layout.height < 0 && !OldLayout(layout);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t x = 0; x < width; ++x) {
            // Bottom-up storage puts stored row 0 at y = height - 1.
            int32_t y = topFirst ? r : height - 1 - r;
            ASSERT_EQ(PixelAt(image, x, y), storedOrder[size_t(r) * width + x])
                << what << ", stored row " << r << ", x " << x;
        }
}

struct DirectCase {
    const char* what;
    uint32_t headerSize;
    uint32_t bits;
    uint32_t compression;
    // For kRgb these masks may be present in the file, yet the decoder is expected to ignore them.
    std::vector<uint32_t> written;  // masks in the file
    // This follows the order of DirectCase's fields, with 0 for a field the pixel lacks. Without
    // alpha, Expected gives an alpha of 0xFF.
    std::vector<uint32_t> meant;    // red, green, blue, alpha as they apply
};

std::vector<DirectCase> DirectCases() {
    // rgb555 is what 16 bits without bit fields mean, even when a header holds other masks.
    const std::vector<uint32_t> bgr = {0xFF0000, 0xFF00, 0xFF, 0}, rgb555 = {0x7C00, 0x3E0, 0x1F, 0};
    return {
        {"16 bits without masks: 5-5-5, top bit ignored", 40, 16, kRgb, {}, rgb555},
        {"16 bits, 5-6-5", 40, 16, kBitFields, {0xF800, 0x7E0, 0x1F}, {0xF800, 0x7E0, 0x1F, 0}},
        {"16 bits, 4-4-4-4 with alpha", 40, 16, kAlphaBitFields, {0xF00, 0xF0, 0xF, 0xF000},
         {0xF00, 0xF0, 0xF, 0xF000}},
        {"16 bits, 1-bit alpha in a 56-byte header", 56, 16, kBitFields, {0x7C00, 0x3E0, 0x1F, 0x8000},
         {0x7C00, 0x3E0, 0x1F, 0x8000}},
        {"16 bits, fields at odd places", 124, 16, kBitFields, {0xE, 0x1F0, 0x7E00, 0},
         {0xE, 0x1F0, 0x7E00, 0}},
        {"16 bits in a 52-byte header without masks", 52, 16, kRgb, {0xF800, 0x7E0, 0x1F}, rgb555},
        {"16 bits in the 16-byte OS/2 header", 16, 16, kRgb, {}, rgb555},
        {"24 bits in the 64-byte OS/2 header", 64, 24, kRgb, {}, bgr},
        {"24 bits in a 108-byte header", 108, 24, kRgb, {}, bgr},
        {"24 bits in a 52-byte header", 52, 24, kRgb, {}, bgr},
        {"32 bits, blue-green-red masks", 40, 32, kBitFields, {0xFF0000, 0xFF00, 0xFF}, bgr},
        {"32 bits, red first", 52, 32, kBitFields, {0xFF, 0xFF00, 0xFF0000}, {0xFF, 0xFF00, 0xFF0000, 0}},
        {"32 bits, alpha on top", 40, 32, kAlphaBitFields, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32 bits, alpha mask in a 108-byte header", 108, 32, kBitFields,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32 bits, 10-10-10-2", 124, 32, kBitFields, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
         {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
        {"32 bits, fields at odd places", 124, 32, kBitFields, {0x3F8, 0xFFF000, 0x1, 0x7C000000},
         {0x3F8, 0xFFF000, 0x1, 0x7C000000}},
        {"32 bits without compression ignore the header's masks", 124, 32, kRgb,
         {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, bgr},
    };
}

// Field values for every pixel, each field's 0 and largest value among them; bits outside
// every mask are set, to show that they are ignored.
std::vector<uint32_t> FieldValues(const DirectCase& c, size_t pixels) {
    uint32_t used = 0;
    for (uint32_t mask : c.meant) used |= mask;
    // For 5-5-5 at 16 bits, used is 0x7FFF, so outside is 0x8000 and is set in every pixel. At 32
    // bits the shift 1u << 32 would be undefined, hence the whole-word mask.
    uint32_t outside = ~used & (c.bits == 32 ? ~0u : (1u << c.bits) - 1);
    std::vector<uint32_t> values(pixels, outside);
    // A fixed linear congruential sequence on unsigned 32-bit arithmetic makes every run draw the
    // same values.
    uint32_t seed = 7;
    for (size_t i = 0; i < pixels; ++i)
        for (uint32_t mask : c.meant) {
            if (!mask) continue;
            uint64_t top = mask >> std::countr_zero(mask);
            seed = seed * 1103515245 + 12345;
            // Pixel 0 holds every field at 0 and pixel 1 every field at its largest value; the
            // rest are drawn between 0 and top.
            uint64_t v = i == 0 ? 0 : i == 1 ? top : (seed >> 8) % (top + 1);
            values[i] |= uint32_t(v << std::countr_zero(mask));
        }
    return values;
}

uint32_t Expected(const DirectCase& c, uint32_t pixel) {
    // A picture without an alpha mask is opaque.
    uint32_t levels[4] = {0, 0, 0, 0xFF};
    for (int i = 0; i < 4; ++i) {
        uint32_t mask = c.meant[i];
        if (!mask) continue;
        double top = double(mask >> std::countr_zero(mask));
        double field = double((pixel & mask) >> std::countr_zero(mask));
        // A field is scaled to 0..255 and rounded. A 5-bit field of 16 gives 16 * 255 / 31 =
        // 131.6, which becomes 132; a 1-bit alpha gives 0 or 255.
        levels[i] = uint32_t(std::lround(field * 255.0 / top));
    }
    return Rgba(levels[0], levels[1], levels[2], levels[3]);
}

TEST(BmpLayouts, DirectColourLayoutsScaleEveryFieldToEightBits) {
    // Width 5 makes 16-bit rows 10 bytes and 24-bit rows 15, both short of a multiple of 4.
    constexpr int kWidth = 5, kHeight = 3;  // odd, so that 16- and 24-bit rows are padded
    for (const DirectCase& c : DirectCases()) {
        std::vector<uint32_t> values = FieldValues(c, kWidth * kHeight);
        std::vector<uint32_t> expected;
        for (uint32_t v : values) expected.push_back(Expected(c, v));
        for (int64_t height : {kHeight, -kHeight}) {
            Layout layout{.headerSize = c.headerSize, .width = kWidth, .height = height, .bits = c.bits,
                          .compression = c.compression, .masks = c.written,
                          .pixels = PackRows(values, kWidth, c.bits)};
            ExpectPicture(layout, -1, expected, std::string(c.what) + (height < 0 ? ", top-down" : ""));
        }
        // The key clears every pixel of its colour, whatever its alpha.
        int32_t key = KeyOf(expected[2]);
        std::vector<uint32_t> withKey = expected;
        // A keyed pixel becomes 0 in all four channels, including alpha.
        for (uint32_t& pixel : withKey) pixel = KeyOf(pixel) == key ? 0 : pixel;
        Layout layout{.headerSize = c.headerSize, .width = kWidth, .height = kHeight, .bits = c.bits,
                      .compression = c.compression, .masks = c.written,
                      .pixels = PackRows(values, kWidth, c.bits)};
        ExpectPicture(layout, key, withKey, std::string(c.what) + ", keyed");
    }
}

std::string PaletteBytes(uint32_t entries, uint32_t stride) {
    std::string out;
    for (uint32_t k = 0; k < entries; ++k) {
        // Entry k is blue k*7+1, green k*13+2 and red 255-k, each cut to a byte.
        out += {char(k * 7 + 1), char(k * 13 + 2), char(255 - k)};  // blue, green, red
        // PaletteColour expects alpha 0xFF, so a decoder that took 0x5A as alpha would fail every
        // indexed case.
        if (stride == 4) out += char(0x5A);  // the fourth byte is not alpha
    }
    return out;
}

// Red needs no mask while k stays at or below 255; every palette here has at most 20 entries.
uint32_t PaletteColour(uint32_t k) { return Rgba(255 - k, (k * 13 + 2) & 255, (k * 7 + 1) & 255); }

struct IndexedCase {
    const char* what;
    uint32_t headerSize;
    uint32_t bits;
    uint32_t coloursUsed;
    // This may exceed `used`, as in 9 entries of which 5 are used. The header's colours-used
    // count, not the written bytes, decides which indices are valid.
    uint32_t entries;  // written; the indices used stay below
    uint32_t used;
    int64_t height;
};

TEST(BmpLayouts, PalettesHoldTheColoursTheHeaderCounts) {
    const IndexedCase cases[] = {
        {"1 bit, 12-byte header", 12, 1, 0, 2, 2, 3},
        {"2 bits, 12-byte header", 12, 2, 0, 4, 4, 3},
        {"2 bits, 40-byte header", 40, 2, 0, 4, 4, 3},
        {"2 bits, 40-byte header, three colours", 40, 2, 0, 3, 3, 3},
        {"2 bits, 124-byte header, top-down", 124, 2, 0, 4, 4, -3},
        {"4 bits, 16-byte OS/2 header", 16, 4, 0, 16, 16, 3},
        {"8 bits, 64-byte OS/2 header, 20 colours used", 64, 8, 20, 20, 20, 3},
        {"8 bits, 108-byte header, 5 of 9 colours used", 108, 8, 5, 9, 5, 3},
        {"8 bits, 124-byte header, a short palette and no count", 124, 8, 0, 6, 6, 3},
        {"4 bits, 52-byte header, top-down", 52, 4, 0, 16, 16, -3},
        {"1 bit, 56-byte header, colours used beyond 2 bits", 56, 1, 300, 2, 2, 3},
    };
    // Eleven pixels take 11, 22, 44 or 88 bits, so at 1, 2 and 4 bits the last byte is partly
    // filled, and at 8 bits the row is padded from 11 to 12 bytes.
    constexpr int kWidth = 11;  // a partly filled last byte at every depth
    for (const IndexedCase& c : cases) {
        std::vector<uint32_t> indices, expected;
        // The i / kWidth term shifts each row by one index. With used = 4, row 0 starts 0, 1, 2, 3
        // and row 1 starts at (55 + 1) % 4 = 0 (and the index after it is 1).
        for (int i = 0; i < kWidth * 3; ++i) indices.push_back(uint32_t(i * 5 + i / kWidth) % c.used);
        for (uint32_t index : indices) expected.push_back(PaletteColour(index));
        Layout layout{.headerSize = c.headerSize, .width = kWidth, .height = c.height, .bits = c.bits,
                      .coloursUsed = c.coloursUsed,
                      .palette = PaletteBytes(c.entries, c.headerSize == 12 ? 3 : 4),
                      .pixels = PackRows(indices, kWidth, c.bits)};
        ExpectPicture(layout, -1, expected, c.what);
    }
}

TEST(BmpLayouts, PixelsStartAtTheOffsetAfterAGap) {
    // The pixels start at 14 + 108 + 8 + 10 = 140. The gap is filled with index 1, so reading
    // right after the palette would give 1, 1 instead of the expected 1, 0.
    Layout layout{.headerSize = 108, .width = 2, .bits = 8, .coloursUsed = 2,
                  .palette = PaletteBytes(2, 4),
                  .gap = std::string(10, '\x01'), .pixels = std::string("\x01\x00\0\0", 4)};
    ExpectPicture(layout, -1, {PaletteColour(1), PaletteColour(0)}, "8 bits");
    // Assigning a designated initialiser resets every unnamed field, so this is a 1x1 picture at
    // 24 bits. Its stored bytes are blue, green, red.
    layout = {.headerSize = 124, .width = 1, .gap = "ICC profile",
              .pixels = std::string("\x10\x20\x30\0", 4)};
    ExpectPicture(layout, -1, {Rgba(0x30, 0x20, 0x10)}, "24 bits");
}

// RLE streams and the pictures they draw, top row first: a digit or letter is a palette
// index, '.' a pixel left transparent black.
struct RleCase {
    const char* what;
    uint32_t compression;
    uint32_t headerSize;
    int64_t height;
    std::string stream;
    // This is top row first, while an RLE stream starts from the bottom row (unless the height is
    // negative).
    std::vector<std::string> picture;
};

std::vector<RleCase> RleCases() {
    // Tracing the first stream from the bottom row: run 3 of 1, end of line; literal 2, 3, 4 with
    // one pad byte, then run 1 of 5; end of line; delta 2 right; run 2 of 6; end of picture. That
    // draws "111.", "2345", "..66".
    return {
        {"RLE8: run, literal with padding, end of line, delta, early end", kRle8, 40, 3,
         Bytes({3, 1, 0, 0, /**/ 0, 3, 2, 3, 4, 0, /**/ 1, 5, 0, 0, /**/ 0, 2, 2, 0, /**/ 2, 6, 0, 1}),
         {"..66", "2345", "111."}},
        {"RLE8: a delta up and right, to the row's end", kRle8, 40, 3,
         Bytes({2, 7, /**/ 0, 2, 1, 1, /**/ 1, 8, /**/ 0, 2, 0, 1, /**/ 0, 1}), {"....", "...8", "77.."}},
        {"RLE8: an even literal, every row closed", kRle8, 108, 2,
         Bytes({0, 4, 9, 10, 11, 12, /**/ 0, 0, /**/ 4, 13, /**/ 0, 0, /**/ 0, 1}), {"dddd", "9abc"}},
        {"RLE8: top-down", kRle8, 124, -2, Bytes({3, 1, 0, 0, 3, 2, 0, 1}), {"111.", "222."}},
        {"RLE8 in the 64-byte OS/2 header", kRle8, 64, 1, Bytes({4, 15, 0, 1}), {"ffff"}},
        {"RLE4: runs alternate nibbles, odd literal", kRle4, 40, 2,
         Bytes({5, 0x12, /**/ 0, 0, /**/ 0, 3, 0x34, 0x50, /**/ 1, 0x60, /**/ 0, 1}), {"3456.", "12121"}},
        {"RLE4: a five-nibble literal with padding, a delta", kRle4, 56, 2,
         Bytes({0, 5, 0x9a, 0xbc, 0xd0, 0, /**/ 0, 0, /**/ 0, 2, 1, 0, /**/ 3, 0xee, /**/ 0, 1}),
         {".eee..", "9abcd."}},
    };
}

Layout RleLayout(uint32_t compression, uint32_t headerSize, int64_t width, int64_t height,
                 const std::string& stream) {
    // All 16 colours are declared and written, so every index a nibble or digit can name is valid
    // here.
    return {.headerSize = headerSize, .width = width, .height = height,
            .bits = compression == kRle8 ? 8u : 4u, .compression = compression,
            .coloursUsed = 16, .palette = PaletteBytes(16, 4), .pixels = stream};
}

TEST(BmpLayouts, RleStreamsDrawRunsLiteralsAndDeltas) {
    using S = std::string;
    for (const RleCase& c : RleCases()) {
        // The width comes from the drawing, so every row string must have the same length.
        int64_t width = int64_t(c.picture[0].size());
        Layout layout = RleLayout(c.compression, c.headerSize, width, c.height, c.stream);
        // The pictures are checked once without a key (-1) and once with the key of palette colour
        // 5.
        for (int32_t key : {-1, KeyOf(PaletteColour(5))}) {
            ImageBuffer image;
            ASSERT_TRUE(test::Decode(layout.Bytes(), key, image)) << c.what;
            ASSERT_EQ(image.width, width) << c.what;
            ASSERT_EQ(size_t(image.height), c.picture.size()) << c.what;
            for (size_t y = 0; y < c.picture.size(); ++y)
                for (size_t x = 0; x < size_t(width); ++x) {
                    char at = c.picture[y][x];
                    // The character is read as one hex digit, so 'd' is index 13.
                    uint32_t index = at == '.' ? 0 : uint32_t(std::stoul(S(1, at), nullptr, 16));
                    // Keyed pixels and pixels the stream never set are both expected to be 0.
                    bool clear = at == '.' || (key >= 0 && index == 5);
                    EXPECT_EQ(PixelAt(image, int(x), int(y)), clear ? 0u : PaletteColour(index))
                        << c.what << " at " << x << ", " << y << (key >= 0 ? ", keyed" : "");
                }
        }
    }
}

struct DamagedBmp {
    const char* what;
    std::string bytes;
};

std::vector<DamagedBmp> DamagedBmps() {
    using S = std::string;
    // Each damaged RLE8 stream is decoded as a 4x2 picture.
    auto rle8 = [](const S& stream) { return RleLayout(kRle8, 40, 4, 2, stream).Bytes(); };
    // This builds a 2x1 picture with bit fields and 8 zero bytes of pixels, so only the masks and
    // depth are wrong.
    auto fields = [](uint32_t header, uint32_t bits, std::vector<uint32_t> masks) {
        return Layout{.headerSize = header, .width = 2, .bits = bits, .compression = kBitFields,
                      .masks = masks, .pixels = S(8, '\0')}.Bytes();
    };
    // This is a valid one-row stream, except that the depth does not match the compression.
    auto rleAt = [](uint32_t compression, uint32_t bits) {
        Layout l = RleLayout(compression, 40, 2, 1, Bytes({2, 1, 0, 1}));
        l.bits = bits;
        return l.Bytes();
    };
    // A 124-byte header for a 2x2 picture at 24 bits: (48 + 31) / 32 * 4 = 8 bytes a row, 16 in
    // all, so the file is exactly complete.
    Layout v5{.headerSize = 124, .width = 2, .height = 2, .pixels = S(16, '\x40')};
    auto withV5 = [&](auto change) {
        Layout l = v5;
        change(l);
        return l.Bytes();
    };
    // The 16-entry palette is still written, so an index of 2 or more is refused because of the
    // count alone.
    auto twoColours = [](uint32_t compression, const S& stream) {
        Layout l = RleLayout(compression, 40, 4, 2, stream);
        l.coloursUsed = 2;
        return l.Bytes();
    };
    return {
        {"RLE8 run past the row", rle8(Bytes({5, 1, 0, 1}))},
        {"RLE8 run filling a row, then one more", rle8(Bytes({4, 1, 1, 1, 0, 1}))},
        {"RLE8 literal past the row", rle8(Bytes({0, 5, 1, 1, 1, 1, 1, 0, 0, 1}))},
        {"RLE8 run after the last row", rle8(Bytes({0, 0, 0, 0, 1, 1, 0, 1}))},
        {"RLE8 end of line past the last row", rle8(Bytes({0, 0, 0, 0, 0, 0, 0, 1}))},
        {"RLE8 delta past the right edge", rle8(Bytes({0, 2, 5, 0, 0, 1}))},
        {"RLE8 delta past the last row", rle8(Bytes({0, 2, 0, 2, 0, 1}))},
        {"RLE8 delta past the end of a row and the picture", rle8(Bytes({0, 2, 255, 255, 0, 1}))},
        {"RLE8 without the end-of-picture mark", rle8(Bytes({2, 1, 0, 0}))},
        {"RLE8 literal cut short", rle8(Bytes({0, 4, 1, 2}))},
        {"RLE8 literal padding cut short", rle8(Bytes({0, 3, 1, 2, 3}))},
        {"RLE8 delta cut short", rle8(Bytes({0, 2, 1}))},
        {"RLE8 odd byte at the end", rle8(Bytes({2, 1, 0}))},
        {"RLE8 run index beyond the colours used", twoColours(kRle8, Bytes({2, 5, 0, 1}))},
        {"RLE8 literal index beyond the colours used", twoColours(kRle8, Bytes({0, 3, 0, 1, 2, 0, 0, 1}))},
        {"RLE4 second nibble beyond the colours used", twoColours(kRle4, Bytes({2, 0x13, 0, 1}))},
        {"RLE8 at 4 bits", rleAt(kRle8, 4)},
        {"RLE4 at 8 bits", rleAt(kRle4, 8)},
        {"RLE8 at 24 bits", rleAt(kRle8, 24)},
        {"overlapping masks", fields(40, 16, {0xF800, 0xFE0, 0x1F})},
        {"alpha mask over green", fields(124, 32, {0xFF0000, 0xFF00, 0xFF, 0xFFFF})},
        {"a mask in two pieces", fields(40, 16, {0xF001, 0x7E0, 0x1E})},
        {"a mask beyond 16 bits", fields(40, 16, {0x1F0000, 0x7E0, 0x1F})},
        {"bit fields at 24 bits", fields(40, 24, {0xFF0000, 0xFF00, 0xFF})},
        {"bit fields at 8 bits", fields(40, 8, {0xE0, 0x1C, 0x3})},
        {"masks cut short", fields(40, 32, {0xFF0000, 0xFF00, 0xFF}).substr(0, 60)},
        {"embedded JPEG", withV5([](Layout& l) {
             l.compression = kJpeg;
             l.pixels = S("\xFF\xD8\xFF\xE0", 4) + S(12, 'J');
         })},
        {"embedded JPEG in a 40-byte header",
         Layout{.width = 2, .compression = kJpeg, .pixels = S("\xFF\xD8\xFF\xE0\0\0\0\0", 8)}.Bytes()},
        {"embedded PNG", withV5([](Layout& l) {
             l.compression = kPng;
             l.pixels = S("\x89PNG\r\n\x1a\n", 8) + S(8, 'P');
         })},
        {"OS/2 Huffman", Layout{.headerSize = 64, .width = 2, .bits = 1, .compression = 3,
                                .palette = PaletteBytes(2, 4), .pixels = S(4, '\0')}.Bytes()},
        {"OS/2 RLE24",
         Layout{.headerSize = 64, .width = 2, .compression = 4, .pixels = S(8, '\0')}.Bytes()},
        {"unknown compression", withV5([](Layout& l) { l.compression = 7; })},
        {"header size 20", withV5([](Layout& l) { l.headerSize = 20; })},
        {"124-byte header cut short", v5.Bytes().substr(0, 100)},
        {"pixel offset inside the header", withV5([](Layout& l) { l.dataOffset = 20; })},
        {"pixel offset past the end", withV5([](Layout& l) { l.dataOffset = 14 + 124 + 17; })},
        {"pixel offset 4 GB", withV5([](Layout& l) { l.dataOffset = 0xFFFFFFFF; })},
        {"rows cut short", v5.Bytes().substr(0, v5.Bytes().size() - 1)},
        {"2^30 wide", withV5([](Layout& l) { l.width = int64_t(1) << 30; })},
        {"height INT_MIN", withV5([](Layout& l) { l.height = INT_MIN; })},
        {"16385 high, top-down", withV5([](Layout& l) { l.height = -16385; })},
        {"12 bits", withV5([](Layout& l) { l.bits = 12; })},
        {"index beyond the colours used", withV5([](Layout& l) {
             // The indices 1 and 3 are used with a count of 2, though four entries are written.
             l.bits = 8, l.coloursUsed = 2, l.palette = PaletteBytes(4, 4);
             l.pixels = S("\x01\x03\0\0\x00\x00\0\0", 8);
         })},
        {"indexed without room for a palette", withV5([](Layout& l) {
             // No palette is written at 8 bits, so the pixels start straight after the header.
             l.bits = 8;
             l.pixels = S(8, '\0');
         })},
        {"2-bit index beyond the palette", Layout{.width = 3, .bits = 2, .palette = PaletteBytes(2, 4),
                                                  .pixels = S("\x18\0\0\0", 4)}.Bytes()},
    };
}

TEST(BmpLayouts, DamagedFilesFailCleanly) {
    // test::ExpectRefused checks each file, with its description for failure messages.
    for (const DamagedBmp& file : DamagedBmps()) test::ExpectRefused(file.bytes, file.what);
}

// Each cut is copied to a block of its own size, so that the sanitizer build sees any read past it.
TEST(BmpLayouts, EveryTruncationOfEveryLayoutIsRefused) {
    std::vector<std::string> files;
    for (const DirectCase& c : DirectCases())
        files.push_back(Layout{.headerSize = c.headerSize, .width = 3, .height = 2, .bits = c.bits,
                               .compression = c.compression, .masks = c.written,
                               .pixels = PackRows(std::vector<uint32_t>(6, 0), 3, c.bits)}.Bytes());
    for (const RleCase& c : RleCases())
        files.push_back(RleLayout(c.compression, c.headerSize, int64_t(c.picture[0].size()), c.height,
                                  c.stream).Bytes());
    // At 2 bits, 0x1B holds the indices 0, 1, 2, 3 from the top bits down; the fifth pixel comes
    // from the next byte and is 0.
    files.push_back(Layout{.headerSize = 108, .width = 5, .bits = 2, .coloursUsed = 4,
                           .palette = PaletteBytes(4, 4), .pixels = Bytes({0x1B, 0, 0, 0})}.Bytes());
    for (const std::string& whole : files) {
        ImageBuffer image;
        // Each file must decode whole first, so that a refusal below can come only from the cut.
        ASSERT_TRUE(test::Decode(whole, -1, image));
        for (size_t size = 0; size < whole.size(); ++size) {
            // An empty cut still gets one byte, passed with size 0.
            std::unique_ptr<uint8_t[]> cut(new uint8_t[size ? size : 1]);
            std::memcpy(cut.get(), whole.data(), size);
            // DecodeBmp is called with the cut's exact length. Every prefix shorter than the whole
            // file must be refused, header bytes included.
            EXPECT_FALSE(DecodeBmp(cut.get(), size, -1, image)) << size << " of " << whole.size();
        }
    }
}

}  // namespace
}  // namespace kestrel
