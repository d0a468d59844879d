// The BMP reader: uncompressed Windows and OS/2 bitmaps into RGBA.
//
// Headers of 12 or 40 bytes, 1, 4, 8, 24 or 32 bits per pixel, palettes of 3- or 4-byte
// entries, rows stored bottom row first. Every field is checked against the bytes that are
// really there; a palette index outside the palette fails the picture.
#include "codecs/image_codecs_c.h"

#include <algorithm>
#include <cstring>

#include "platform/pixel_rows.h"

namespace kestrel {
namespace {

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

struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    const uint8_t* palette = nullptr;
    uint32_t paletteCount = 0;
    uint32_t paletteStride = 0;
};

bool ReadHeaders(ByteCursor& in, BmpLayout& bmp) {
    const uint8_t* magic = in.Take(2);
    if (!magic || magic[0] != 'B' || magic[1] != 'M') return false;
    uint32_t ignored = 0, dataOffset = 0, headerSize = 0, planes = 0;
    if (!in.U32(ignored) || !in.U32(ignored) || !in.U32(dataOffset) || !in.U32(headerSize))
        return false;
    if (headerSize == 12) {
        uint32_t w = 0, h = 0;
        if (!in.U16(w) || !in.U16(h) || !in.U16(planes) || !in.U16(bmp.bits)) return false;
        bmp.width = int16_t(w);
        bmp.height = int16_t(h);
    } else if (headerSize == 40) {
        uint32_t w = 0, h = 0;
        if (!in.U32(w) || !in.U32(h) || !in.U16(planes) || !in.U16(bmp.bits)) return false;
        if (!in.Take(24)) return false;
        bmp.width = int32_t(w);
        bmp.height = int32_t(h);
    } else {
        return false;
    }
    if (int64_t(dataOffset) - 14 < 41) return true;
    if (headerSize == 12) {
        if (bmp.bits > 24) return false;  // 2^bits entries cannot be in any file we accept
        uint64_t entries = uint64_t(1) << bmp.bits;
        bmp.palette = in.Take(entries * 3);
        bmp.paletteCount = uint32_t(entries);
        bmp.paletteStride = 3;
    } else {
        uint64_t bytes = uint64_t(dataOffset) - 54;
        bmp.palette = in.Take(bytes);
        bmp.paletteCount = uint32_t(bytes / 4);
        bmp.paletteStride = 4;
    }
    return bmp.palette != nullptr;
}

// One RGBA pixel as stored in memory (R, G, B, A), or 0 when the colour is the key. A key
// of -1 never equals a 24-bit colour, so keying needs no separate case.
inline uint32_t KeyedPixel(uint32_t red, uint32_t green, uint32_t blue, int32_t key) {
    uint32_t packed = red | green << 8 | blue << 16;
    return packed == uint32_t(key) ? 0 : packed | 0xFF000000u;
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

bool ConvertIndexedRow(const uint8_t* row, uint8_t* out, int32_t width, uint32_t bits,
                       const uint32_t* palette, uint32_t paletteCount) {
    for (int32_t x = 0; x < width; ++x) {
        uint32_t index;
        if (bits == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bits == 4) index = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        else index = row[x];
        if (index >= paletteCount) return false;
        Store(out + size_t(x) * 4, palette[index]);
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

bool DecodeRows(ByteCursor& in, const BmpLayout& bmp, int32_t key, ImageBuffer& image) {
    int32_t width = int32_t(bmp.width), height = int32_t(bmp.height);
    uint64_t rowBytes = (uint64_t(width) * bmp.bits + 31) / 32 * 4;
    const uint8_t* rows = in.Take(rowBytes * uint64_t(height));
    if (!rows || !image.Resize(width, height)) return false;
    bool indexed = bmp.bits <= 8;
    uint32_t palette[256];
    uint32_t paletteCount = indexed ? std::min<uint32_t>(bmp.paletteCount, 256) : 0;
    for (uint32_t i = 0; i < paletteCount; ++i) {
        const uint8_t* entry = bmp.palette + size_t(i) * bmp.paletteStride;
        palette[i] = KeyedPixel(entry[2], entry[1], entry[0], key);
    }
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = rows + size_t(height - 1 - r) * rowBytes;
        if (bmp.bits == 24) ConvertDirectRow<3>(row, image.Row(r), width, key);
        else if (bmp.bits == 32) ConvertDirectRow<4>(row, image.Row(r), width, key);
        else if (!ConvertIndexedRow(row, image.Row(r), width, bmp.bits, palette, paletteCount))
            return false;
    }
    return true;
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, int32_t colourKey, ImageBuffer& image) {
    ByteCursor in{data, data ? size : 0};
    BmpLayout bmp;
    bool ok = ReadHeaders(in, bmp);
    if (ok) {
        if (bmp.height < 0) bmp.height = -bmp.height;
        ok = ImageSizeAllowed(bmp.width, bmp.height);
    }
    ok = ok && (bmp.bits == 1 || bmp.bits == 4 || bmp.bits == 8 || bmp.bits == 24 || bmp.bits == 32);
    ok = ok && DecodeRows(in, bmp, colourKey, image);
    if (!ok) image.Free();
    return ok;
}

}  // namespace kestrel
