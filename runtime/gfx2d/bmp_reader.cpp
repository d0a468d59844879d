// The BMP reader: uncompressed Windows and OS/2 bitmaps into RGBA.
//
// Headers of 12 or 40 bytes, 1, 4, 8, 24 or 32 bits per pixel, palettes of 3- or 4-byte
// entries, rows stored bottom row first. Every field is checked against the bytes that are
// really there; a palette index outside the palette fails the picture.
#include "gfx2d/image_c.h"

#include <cstring>

namespace kestrel {
namespace {

// Sequential little-endian reading over a byte range; every read checks what is left.
struct ByteCursor {
    // Input bytes and the read position; pos never passes size, so Left() cannot wrap.
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    size_t Left() const { return size - pos; }
    // Returns the next n bytes and moves past them, or null with pos unchanged when fewer are
    // left; n is compared as 64 bits before narrowing, so a huge count fails instead of wrapping.
    const uint8_t* Take(uint64_t n) {
        if (n > Left()) return nullptr;
        const uint8_t* p = data + pos;
        pos += size_t(n);
        return p;
    }
    // On failure out is left untouched.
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

// palette points into the input bytes: paletteCount entries, each paletteStride bytes apart, with
// blue, green and red in its first three bytes.
struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bits = 0;
    const uint8_t* palette = nullptr;
    uint32_t paletteCount = 0;
    uint32_t paletteStride = 0;
};

// Reads the magic, two unused 32-bit fields, the pixel data offset and the info header; the cursor
// is left where the rows are read, whatever the offset says.
bool ReadHeaders(ByteCursor& in, BmpLayout& bmp) {
    const uint8_t* magic = in.Take(2);
    if (!magic || magic[0] != 'B' || magic[1] != 'M') return false;
    uint32_t ignored = 0, dataOffset = 0, headerSize = 0, planes = 0;
    if (!in.U32(ignored) || !in.U32(ignored) || !in.U32(dataOffset) || !in.U32(headerSize))
        return false;
    if (headerSize == 12) {
        uint32_t w = 0, h = 0;
        if (!in.U16(w) || !in.U16(h) || !in.U16(planes) || !in.U16(bmp.bits)) return false;
        // The 12-byte header stores signed 16-bit sizes, so 0xFFFF becomes -1.
        bmp.width = int16_t(w);
        bmp.height = int16_t(h);
    } else if (headerSize == 40) {
        uint32_t w = 0, h = 0;
        if (!in.U32(w) || !in.U32(h) || !in.U16(planes) || !in.U16(bmp.bits)) return false;
        // The remaining 24 bytes of the 40-byte header are not used.
        if (!in.Take(24)) return false;
        bmp.width = int32_t(w);
        bmp.height = int32_t(h);
    } else {
        return false;
    }
    // An offset of 54 or less gives 40 < 41 and no palette; an indexed picture then fails on its
    // first pixel, since paletteCount stays 0.
    if (int64_t(dataOffset) - 14 < 41) return true;
    if (headerSize == 12) {
        if (bmp.bits > 24) return false;  // 2^bits entries cannot be in any file we accept
        // For example, 8 bits gives 256 entries, which is 768 bytes.
        uint64_t entries = uint64_t(1) << bmp.bits;
        bmp.palette = in.Take(entries * 3);
        bmp.paletteCount = uint32_t(entries);
        bmp.paletteStride = 3;
    } else {
        // Every byte between the 54 header bytes and the pixel data is palette: an offset of 1078
        // gives 1024 bytes and 256 entries.
        uint64_t bytes = uint64_t(dataOffset) - 54;
        bmp.palette = in.Take(bytes);
        bmp.paletteCount = uint32_t(bytes / 4);
        bmp.paletteStride = 4;
    }
    return bmp.palette != nullptr;
}

// Stores BGR as RGBA. The key is compared as red | green << 8 | blue << 16, and a match becomes
// transparent black.
inline void PutPixel(uint8_t* out, const uint8_t* bgr, int32_t key) {
    out[0] = bgr[2];
    out[1] = bgr[1];
    out[2] = bgr[0];
    out[3] = 255;
    if (key != kNoColourKey && (bgr[2] | bgr[1] << 8 | bgr[0] << 16) == key)
        std::memset(out, 0, 4);
}

bool ConvertIndexedRow(const uint8_t* row, uint8_t* out, int32_t width, const BmpLayout& bmp,
                       int32_t key) {
    for (int32_t x = 0; x < width; ++x) {
        uint32_t index;
        // 1 bit per pixel takes the most significant bit first: x = 10 reads byte 1, shifted by 5.
        // At 4 bits the high nibble is the even pixel.
        if (bmp.bits == 1) index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bmp.bits == 4) index = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        else index = row[x];
        if (index >= bmp.paletteCount) return false;
        PutPixel(out + size_t(x) * 4, bmp.palette + size_t(index) * bmp.paletteStride, key);
    }
    return true;
}

// The fourth byte of a 32-bit pixel is skipped and alpha is always 255. The key pass runs over the
// converted output, rewound from where the first loop left it.
void ConvertDirectRow(const uint8_t* row, uint8_t* out, int32_t width, uint32_t bytesPerPixel,
                      int32_t key) {
    for (int32_t x = 0; x < width; ++x, row += bytesPerPixel, out += 4) {
        out[0] = row[2];
        out[1] = row[1];
        out[2] = row[0];
        out[3] = 255;
    }
    if (key == kNoColourKey) return;
    uint8_t* pixel = out - size_t(width) * 4;
    for (int32_t x = 0; x < width; ++x, pixel += 4)
        if ((pixel[0] | pixel[1] << 8 | pixel[2] << 16) == key) std::memset(pixel, 0, 4);
}

bool DecodeRows(ByteCursor& in, const BmpLayout& bmp, int32_t key, ImageBuffer& image) {
    int32_t width = int32_t(bmp.width), height = int32_t(bmp.height);
    // Rows are padded to 4 bytes: width 3 at 24 bits gives 72 bits, so (72 + 31) / 32 * 4 = 12
    // bytes.
    uint64_t rowBytes = (uint64_t(width) * bmp.bits + 31) / 32 * 4;
    const uint8_t* rows = in.Take(rowBytes * uint64_t(height));
    if (!rows || !image.Resize(width, height)) return false;
    bool indexed = bmp.bits <= 8;
    for (int32_t r = 0; r < height; ++r) {
        // Stored rows run bottom first, so output row r comes from stored row height - 1 - r.
        const uint8_t* row = rows + size_t(height - 1 - r) * rowBytes;
        if (!indexed) ConvertDirectRow(row, image.Row(r), width, bmp.bits / 8, key);
        else if (!ConvertIndexedRow(row, image.Row(r), width, bmp, key)) return false;
    }
    return true;
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, int32_t colourKey, ImageBuffer& image) {
    // Null data reads as empty input and fails at the magic.
    ByteCursor in{data, data ? size : 0};
    BmpLayout bmp;
    bool ok = ReadHeaders(in, bmp);
    if (ok) {
        // The sign is dropped before the size check.
        if (bmp.height < 0) bmp.height = -bmp.height;
        ok = ImageSizeAllowed(bmp.width, bmp.height);
    }
    ok = ok && (bmp.bits == 1 || bmp.bits == 4 || bmp.bits == 8 || bmp.bits == 24 || bmp.bits == 32);
    ok = ok && DecodeRows(in, bmp, colourKey, image);
    // Any failure leaves no partial picture behind.
    if (!ok) image.Free();
    return ok;
}

}  // namespace kestrel
