// The BMP reader: Windows and OS/2 bitmaps into RGBA.
//
// Info headers of 12, 16, 40, 52, 56, 64, 108 or 124 bytes; 1, 2, 4, 8, 16, 24 or 32 bits per
// pixel; bit-field masks for 16 and 32 bits; RLE8 and RLE4. Embedded JPEG and PNG are refused.
// Every field is checked against the bytes that are really there; a palette index outside the
// palette fails the picture.
//
// Uncompressed pictures with the two oldest headers (12 and 40 bytes) are read as they always
// were, so that games made for this reader look the same: the palette is whatever lies between
// the headers and the pixel offset, the rows follow it directly, and a negative height is read
// bottom row first anyway. Every other layout follows its header: the palette holds the
// colours-used count, the rows start at the pixel offset and a negative height means top row
// first. Alpha comes only from an explicit alpha mask; without one a pixel is opaque, as the
// fourth byte of an uncompressed 32-bit pixel has always been ignored.
#include "codecs/image_codecs_c.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/pixel_rows.h"

namespace kestrel {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kMaxPaletteEntries = 256;
constexpr uint32_t kOldPaletteStart = 55;  // the old reader looked for a palette from here on

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// What each known info header size holds. OS/2 2.x headers number their compressions apart
// from 2 up (3 and 4 are Huffman and RLE24 there); the fields a short OS/2 2.x header leaves
// out count as zero.
struct HeaderKind {
    uint32_t size;
    uint32_t sideBytes;    // 2 in the OS/2 1.x core header
    uint32_t headerMasks;  // bit-field masks carried inside the header
    bool os2;
};
constexpr HeaderKind kHeaderKinds[] = {
    {12, 2, 0, false},  {16, 4, 0, true},  {40, 4, 0, false},  {52, 4, 3, false},
    {56, 4, 4, false},  {64, 4, 0, true},  {108, 4, 4, false}, {124, 4, 4, false},
};

// Field offsets inside the info header, counted after its size field.
constexpr uint32_t kCompressionAt = 12;
constexpr uint32_t kColoursUsedAt = 28;
constexpr uint32_t kMasksAt = 36;

// Sequential little-endian reading over a byte range; every read checks what is left.
struct ByteCursor {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    size_t Left() const { return size - pos; }
    const uint8_t* Take(uint64_t n) {
        if (n > Left()) return nullptr;
        const uint8_t* p = data + pos;
        pos += size_t(n);
        return p;
    }
    bool U8(uint32_t& out) {
        const uint8_t* p = Take(1);
        if (p) out = p[0];
        return p != nullptr;
    }
    bool U16(uint32_t& out) {
        const uint8_t* p = Take(2);
        if (p) out = uint32_t(p[0]) | uint32_t(p[1]) << 8;
        return p != nullptr;
    }
    bool U32(uint32_t& out) {
        const uint8_t* p = Take(4);
        if (p) out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        return p != nullptr;
    }
};

// A little-endian field of a header block; past the block's end it reads as zero.
uint32_t FieldAt(const uint8_t* block, uint32_t blockSize, uint32_t at, uint32_t bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes && at + i < blockSize; ++i)
        value |= uint32_t(block[at + i]) << (8 * i);
    return value;
}

// Red, green, blue and alpha in that order; a zero mask is an absent channel.
struct Masks {
    uint32_t bits[4] = {0, 0, 0, 0};
};
constexpr Masks kMasks555 = {{0x7C00, 0x03E0, 0x001F, 0}};

struct InfoHeader {
    const HeaderKind* kind = nullptr;
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = kRgb;
    uint32_t coloursUsed = 0;
    Masks masks;
};

enum class Encoding { kRows, kBitFieldRows, kRle8, kRle4 };

struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    uint32_t bits = 0;
    Encoding encoding = Encoding::kRows;
    Masks masks;
    const uint8_t* palette = nullptr;
    uint32_t paletteCount = 0;
    uint32_t paletteStride = 0;
    const uint8_t* pixels = nullptr;  // from the first pixel byte to the end of the file
    size_t pixelBytes = 0;
};

const HeaderKind* FindHeaderKind(uint32_t size) {
    for (const HeaderKind& kind : kHeaderKinds)
        if (kind.size == size) return &kind;
    return nullptr;
}

bool ReadInfoHeader(ByteCursor& in, InfoHeader& info) {
    uint32_t headerSize = 0;
    if (!in.U32(headerSize)) return false;
    info.kind = FindHeaderKind(headerSize);
    if (!info.kind) return false;
    uint32_t blockSize = headerSize - 4;
    const uint8_t* block = in.Take(blockSize);
    if (!block) return false;
    uint32_t side = info.kind->sideBytes;
    uint32_t w = FieldAt(block, blockSize, 0, side), h = FieldAt(block, blockSize, side, side);
    info.width = side == 2 ? int64_t(int16_t(w)) : int64_t(int32_t(w));
    info.height = side == 2 ? int64_t(int16_t(h)) : int64_t(int32_t(h));
    info.bits = FieldAt(block, blockSize, 2 * side + 2, 2);
    if (side == 2) return true;
    info.compression = FieldAt(block, blockSize, kCompressionAt, 4);
    info.coloursUsed = FieldAt(block, blockSize, kColoursUsedAt, 4);
    for (uint32_t i = 0; i < info.kind->headerMasks; ++i)
        info.masks.bits[i] = FieldAt(block, blockSize, kMasksAt + 4 * i, 4);
    return true;
}

// The palette and pixel placement of the uncompressed 12- and 40-byte layouts, unchanged.
bool PlaceOldLayout(ByteCursor& in, const InfoHeader& info, uint32_t dataOffset, BmpLayout& bmp) {
    uint32_t headersEnd = kFileHeaderBytes + info.kind->size;
    if (info.kind->size == 12) {
        // Pictures of 1 and 2 bits have palettes too small to reach the old start.
        bool small = info.bits <= 2 && dataOffset >= headersEnd + (3u << info.bits) &&
                     in.Left() >= (3u << info.bits);
        if (dataOffset >= kOldPaletteStart || small) {
            if (info.bits > 24) return false;  // 2^bits entries cannot be in any file we accept
            uint64_t entries = uint64_t(1) << info.bits;
            bmp.palette = in.Take(entries * 3);
            bmp.paletteCount = uint32_t(entries);
            bmp.paletteStride = 3;
            if (!bmp.palette) return false;
        }
    } else if (dataOffset >= kOldPaletteStart) {
        uint64_t bytes = uint64_t(dataOffset) - headersEnd;
        if (!(bmp.palette = in.Take(bytes))) return false;
        bmp.paletteCount = uint32_t(bytes / 4);
        bmp.paletteStride = 4;
    }
    bmp.pixels = in.data + in.pos;
    bmp.pixelBytes = in.Left();
    return true;
}

bool IsBitFields(uint32_t compression) {
    return compression == kBitFields || compression == kAlphaBitFields;
}

// Every other layout: masks after a 40-byte header, then the palette, pixels at the offset.
bool PlaceLayout(ByteCursor& in, const InfoHeader& info, uint32_t dataOffset, BmpLayout& bmp) {
    if (IsBitFields(info.compression) && info.kind->headerMasks == 0) {
        uint32_t count = info.compression == kAlphaBitFields ? 4 : 3;
        for (uint32_t i = 0; i < count; ++i)
            if (!in.U32(bmp.masks.bits[i])) return false;
    }
    if (dataOffset < in.pos || dataOffset > in.size) return false;
    if (bmp.bits <= 8) {
        uint32_t declared = info.coloursUsed ? info.coloursUsed : 1u << bmp.bits;
        uint64_t room = (dataOffset - in.pos) / 4;
        bmp.paletteCount = uint32_t(std::min<uint64_t>({declared, kMaxPaletteEntries, room}));
        bmp.palette = in.data + in.pos;
        bmp.paletteStride = 4;
    }
    bmp.pixels = in.data + dataOffset;
    bmp.pixelBytes = in.size - dataOffset;
    return true;
}

// The pixel encoding a header names at its depth, or false for what is not read.
bool ChooseEncoding(const InfoHeader& info, BmpLayout& bmp) {
    uint32_t bits = info.bits;
    uint32_t compression = info.compression;
    if (info.kind->os2 && compression >= kBitFields) return false;
    switch (compression) {
        case kRgb:
            bmp.encoding = bits == 16 ? Encoding::kBitFieldRows : Encoding::kRows;
            if (bits == 16) bmp.masks = kMasks555;
            return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
                   bits == 32;
        case kRle8:
            bmp.encoding = Encoding::kRle8;
            return bits == 8;
        case kRle4:
            bmp.encoding = Encoding::kRle4;
            return bits == 4;
        case kBitFields:
        case kAlphaBitFields:
            bmp.encoding = Encoding::kBitFieldRows;
            bmp.masks = info.masks;
            return bits == 16 || bits == 32;
        default:  // JPEG, PNG and unknown encodings
            return false;
    }
}

// Masks must each be one run of bits inside the pixel, and no two may share a bit.
bool MasksValid(const Masks& masks, uint32_t bits) {
    uint32_t seen = 0;
    for (uint32_t mask : masks.bits) {
        if (bits < 32 && mask >> bits) return false;
        uint32_t run = mask ? mask >> std::countr_zero(mask) : 0;
        if ((run & (run + 1)) != 0 || (seen & mask) != 0) return false;
        seen |= mask;
    }
    return true;
}

bool ReadHeaders(ByteCursor& in, BmpLayout& bmp) {
    const uint8_t* magic = in.Take(2);
    if (!magic || magic[0] != 'B' || magic[1] != 'M') return false;
    uint32_t ignored = 0, dataOffset = 0;
    InfoHeader info;
    if (!in.U32(ignored) || !in.U32(ignored) || !in.U32(dataOffset) || !ReadInfoHeader(in, info))
        return false;
    bmp.width = info.width;
    bmp.height = info.height;
    bmp.bits = info.bits;
    if (!ChooseEncoding(info, bmp)) return false;
    bool oldLayout = info.compression == kRgb && (info.kind->size == 12 || info.kind->size == 40);
    if (bmp.height < 0) {
        bmp.height = -bmp.height;
        bmp.topDown = !oldLayout;
    }
    bool placed = oldLayout ? PlaceOldLayout(in, info, dataOffset, bmp)
                            : PlaceLayout(in, info, dataOffset, bmp);
    return placed && (bmp.encoding != Encoding::kBitFieldRows || MasksValid(bmp.masks, bmp.bits));
}

// One RGBA pixel as stored in memory (R, G, B, A), or 0 when the colour is the key. A key
// of -1 never equals a 24-bit colour, so keying needs no separate case.
inline uint32_t KeyedPixel(uint32_t red, uint32_t green, uint32_t blue, int32_t key,
                           uint32_t alpha = 0xFF) {
    uint32_t packed = red | green << 8 | blue << 16;
    return packed == uint32_t(key) ? 0 : packed | alpha << 24;
}

inline void Store(uint8_t* out, uint32_t pixel) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &pixel, 4);
#else
    out[0] = uint8_t(pixel);
    out[1] = uint8_t(pixel >> 8);
    out[2] = uint8_t(pixel >> 16);
    out[3] = uint8_t(pixel >> 24);
#endif
}

// The palette as keyed RGBA pixels; entries past the file's palette are left out.
struct Palette {
    uint32_t colours[kMaxPaletteEntries];
    uint32_t count = 0;
};

void BuildPalette(const BmpLayout& bmp, int32_t key, Palette& palette) {
    palette.count = bmp.bits <= 8 ? std::min(bmp.paletteCount, kMaxPaletteEntries) : 0;
    for (uint32_t i = 0; i < palette.count; ++i) {
        const uint8_t* entry = bmp.palette + size_t(i) * bmp.paletteStride;
        palette.colours[i] = KeyedPixel(entry[2], entry[1], entry[0], key);
    }
}

bool ConvertIndexedRow(const uint8_t* row, uint8_t* out, int32_t width, uint32_t bits,
                       const Palette& palette) {
    for (int32_t x = 0; x < width; ++x) {
        uint32_t index;
        if (bits == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bits == 2) index = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        else if (bits == 4) index = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        else index = row[x];
        if (index >= palette.count) return false;
        Store(out + size_t(x) * 4, palette.colours[index]);
    }
    return true;
}

template <int kBytesPerPixel>
void ConvertDirectRow(const uint8_t* row, uint8_t* out, int32_t width, int32_t key) {
    int32_t x = 0;
    if (kBytesPerPixel == 3) {
        x = platform::BgrToRgbaVector(row, out, width, key);
        row += size_t(x) * 3;
        out += size_t(x) * 4;
    }
    for (; x < width; ++x, row += kBytesPerPixel, out += 4)
        Store(out, KeyedPixel(row[2], row[1], row[0], key));
}

// One mask's field scaled to 0..255, rounded to the nearest level; an absent channel reads as
// `absent`. Fields up to 8 bits wide go through a table.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t top = 0;  // the field's largest value
    uint8_t levels[256];

    Channel(uint32_t fieldMask, uint8_t absent) : mask(fieldMask) {
        shift = mask ? std::countr_zero(mask) : 0;
        top = mask >> shift;
        levels[0] = top ? 0 : absent;
        for (uint32_t v = 1; v <= top && v < 256; ++v) levels[v] = uint8_t((v * 255 + top / 2) / top);
    }
    uint32_t Level(uint32_t pixel) const {
        uint32_t v = (pixel & mask) >> shift;
        if (top < 256) return levels[v];
        return uint32_t((uint64_t(v) * 255 + top / 2) / top);
    }
};

struct BitFieldChannels {
    Channel red, green, blue, alpha;
    explicit BitFieldChannels(const Masks& m)
        : red(m.bits[0], 0), green(m.bits[1], 0), blue(m.bits[2], 0), alpha(m.bits[3], 0xFF) {}
};

void ConvertBitFieldRow(const uint8_t* row, uint8_t* out, int32_t width, uint32_t bits,
                        const BitFieldChannels& c, int32_t key) {
    uint32_t step = bits / 8;
    for (int32_t x = 0; x < width; ++x, row += step, out += 4) {
        uint32_t pixel = uint32_t(row[0]) | uint32_t(row[1]) << 8;
        if (step == 4) pixel |= uint32_t(row[2]) << 16 | uint32_t(row[3]) << 24;
        Store(out, KeyedPixel(c.red.Level(pixel), c.green.Level(pixel), c.blue.Level(pixel), key,
                              c.alpha.Level(pixel)));
    }
}

// 32 bits whose colour masks are whole bytes and whose alpha mask is a whole byte or none, as
// painting programs write them: each channel is one shift, with no scaling.
bool HasByteFields(const BmpLayout& bmp) {
    auto wholeByte = [](uint32_t mask) { return mask && (mask >> std::countr_zero(mask)) == 0xFF; };
    const uint32_t* m = bmp.masks.bits;
    return bmp.bits == 32 && wholeByte(m[0]) && wholeByte(m[1]) && wholeByte(m[2]) &&
           (!m[3] || wholeByte(m[3]));
}

void ConvertByteFieldRow(const uint8_t* row, uint8_t* out, int32_t width, const BitFieldChannels& c,
                         int32_t key) {
    int red = c.red.shift, green = c.green.shift, blue = c.blue.shift, alpha = c.alpha.shift;
    uint32_t alphaTaken = c.alpha.mask ? 0xFF : 0, alphaFill = c.alpha.mask ? 0 : 0xFF;
    for (int32_t x = 0; x < width; ++x, row += 4, out += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, row, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
        pixel = __builtin_bswap32(pixel);
#endif
        uint32_t packed =
            (pixel >> red & 0xFF) | (pixel >> green & 0xFF) << 8 | (pixel >> blue & 0xFF) << 16;
        uint32_t level = (pixel >> alpha & alphaTaken) | alphaFill;
        Store(out, packed == uint32_t(key) ? 0 : packed | level << 24);
    }
}

inline uint8_t* OutputRow(ImageBuffer& image, const BmpLayout& bmp, int32_t storedRow) {
    return image.Row(bmp.topDown ? storedRow : image.height - 1 - storedRow);
}

bool DecodeRows(const BmpLayout& bmp, int32_t key, ImageBuffer& image) {
    int32_t width = int32_t(bmp.width), height = int32_t(bmp.height);
    uint64_t rowBytes = (uint64_t(width) * bmp.bits + 31) / 32 * 4;
    if (rowBytes * uint64_t(height) > bmp.pixelBytes || !image.Resize(width, height)) return false;
    bool plain32 = bmp.bits == 32 && bmp.encoding == Encoding::kRows;
    bool fields = bmp.encoding == Encoding::kBitFieldRows;
    bool byteFields = fields && HasByteFields(bmp);
    Palette palette;
    BuildPalette(bmp, key, palette);
    BitFieldChannels channels(bmp.masks);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = bmp.pixels + size_t(r) * rowBytes;
        uint8_t* out = OutputRow(image, bmp, r);
        if (bmp.bits == 24) ConvertDirectRow<3>(row, out, width, key);
        else if (plain32) ConvertDirectRow<4>(row, out, width, key);
        else if (byteFields) ConvertByteFieldRow(row, out, width, channels, key);
        else if (fields) ConvertBitFieldRow(row, out, width, bmp.bits, channels, key);
        else if (!ConvertIndexedRow(row, out, width, bmp.bits, palette)) return false;
    }
    return true;
}

// RLE: pixels that a delta skips, or that the end of the picture leaves unwritten, stay
// transparent black, as a keyed pixel would be. A run must stay inside its row and the picture,
// and the stream must end with its end-of-picture mark.
constexpr uint32_t kEscape = 0;
constexpr uint32_t kEndOfLine = 0;
constexpr uint32_t kEndOfPicture = 1;
constexpr uint32_t kDelta = 2;

struct RleState {
    ByteCursor in;
    const BmpLayout& bmp;
    const Palette& palette;
    ImageBuffer& image;
    int32_t x = 0;
    int32_t y = 0;  // stored row, counted from the first in the file

    bool Nibbles() const { return bmp.encoding == Encoding::kRle4; }
    // Where the next `count` pixels go, or null when they would leave the row or the picture.
    uint8_t* Claim(uint32_t count) {
        if (y >= image.height || uint64_t(x) + count > uint64_t(image.width)) return nullptr;
        uint8_t* out = OutputRow(image, bmp, y) + size_t(x) * 4;
        x += int32_t(count);
        return out;
    }
};

// `count` pixels repeating the indices in `value`: one for RLE8, two nibbles for RLE4.
bool RleRun(RleState& s, uint32_t count, uint32_t value) {
    uint32_t even = s.Nibbles() ? value >> 4 : value;
    uint32_t odd = s.Nibbles() ? value & 15 : value;
    uint8_t* out = s.Claim(count);
    if (!out || even >= s.palette.count || (count > 1 && odd >= s.palette.count)) return false;
    uint32_t colours[2] = {s.palette.colours[even], s.palette.colours[count > 1 ? odd : even]};
    for (uint32_t i = 0; i < count; ++i, out += 4) Store(out, colours[i & 1]);
    return true;
}

// `count` indices stored one by one, padded to a whole 16-bit word.
bool RleLiteral(RleState& s, uint32_t count) {
    bool nibbles = s.Nibbles();
    uint32_t bytes = nibbles ? (count + 1) / 2 : count;
    const uint8_t* data = s.in.Take(bytes + (bytes & 1));
    uint8_t* out = data ? s.Claim(count) : nullptr;
    if (!out) return false;
    for (uint32_t i = 0; i < count; ++i, out += 4) {
        uint32_t index = nibbles ? (i & 1 ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i];
        if (index >= s.palette.count) return false;
        Store(out, s.palette.colours[index]);
    }
    return true;
}

bool RleEndOfLine(RleState& s) {
    if (s.y >= s.image.height) return false;
    s.x = 0;
    ++s.y;
    return true;
}

bool RleDelta(RleState& s) {
    uint32_t right = 0, up = 0;
    if (!s.in.U8(right) || !s.in.U8(up)) return false;
    bool inside = uint64_t(s.x) + right <= uint64_t(s.image.width) &&
                  uint64_t(s.y) + up < uint64_t(s.image.height);
    if (!inside) return false;
    s.x += int32_t(right);
    s.y += int32_t(up);
    return true;
}

bool DecodeRle(const BmpLayout& bmp, int32_t key, ImageBuffer& image) {
    if (!image.Resize(int32_t(bmp.width), int32_t(bmp.height))) return false;
    std::memset(image.pixels.get(), 0, size_t(image.width) * size_t(image.height) * 4);
    Palette palette;
    BuildPalette(bmp, key, palette);
    RleState s{ByteCursor{bmp.pixels, bmp.pixelBytes}, bmp, palette, image};
    for (;;) {
        uint32_t first = 0, second = 0;
        if (!s.in.U8(first) || !s.in.U8(second)) return false;
        bool ok = true;
        if (first != kEscape) ok = RleRun(s, first, second);
        else if (second == kEndOfPicture) return true;
        else if (second == kEndOfLine) ok = RleEndOfLine(s);
        else if (second == kDelta) ok = RleDelta(s);
        else ok = RleLiteral(s, second);
        if (!ok) return false;
    }
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, int32_t colourKey, ImageBuffer& image) {
    ByteCursor in{data, data ? size : 0};
    BmpLayout bmp;
    bool ok = ReadHeaders(in, bmp) && ImageSizeAllowed(bmp.width, bmp.height);
    if (ok) {
        bool rle = bmp.encoding == Encoding::kRle8 || bmp.encoding == Encoding::kRle4;
        ok = rle ? DecodeRle(bmp, colourKey, image) : DecodeRows(bmp, colourKey, image);
    }
    if (!ok) image.Free();
    return ok;
}

}  // namespace kestrel
