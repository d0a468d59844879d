// Decoded pictures, the two image readers (BMP, PNG) that fill them and the two writers that
// turn a pixel block into a whole file in memory. Nothing here touches OpenGL or the disk.
//
// Readers take the whole file in memory and produce RGBA rows, top row first. Every size is
// checked before use: sides above kMaxImageSide or more than kMaxImagePixels pixels are
// refused, so no file can make a reader allocate more than 64 MB of pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 24;
constexpr int32_t kNoColourKey = -1;

// A decoded picture: width x height RGBA pixels, rows top to bottom.
struct ImageBuffer {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;
    size_t capacity = 0;  // bytes owned by pixels
    bool outOfMemory = false;  // the last Resize failed for want of memory (kept by Free)

    // Makes room for a w x h picture, reusing the block when it is big enough; false for a size
    // not allowed or memory that cannot be had.
    bool Resize(int32_t w, int32_t h);
    // Frees the pixels and sets every size to 0.
    void Free();
    uint8_t* Row(int32_t y) { return pixels.get() + size_t(y) * size_t(width) * 4; }
    const uint8_t* Row(int32_t y) const { return pixels.get() + size_t(y) * size_t(width) * 4; }
};

// True when a picture of this size may be decoded (0 sides are allowed, negatives are not).
bool ImageSizeAllowed(int64_t width, int64_t height);

// BMP (Windows and OS/2 headers, 1 to 32 bits, bit fields, RLE8 and RLE4). False and an
// empty buffer on any fault.
bool DecodeBmp(const uint8_t* data, size_t size, int32_t colourKey, ImageBuffer& image);
// PNG through libpng. `name` is only used in the refusal messages.
bool DecodePng(const uint8_t* data, size_t size, int32_t colourKey, const char* name,
               ImageBuffer& image);

// True when the name asks for a PNG: more than four characters, the last four ".png".
bool IsPngName(const char* path);
// The key as drawn (see ProbeKeyColour in gfx2d), or none.
struct DrawnKey {
    bool present = false;
    uint8_t red = 0, green = 0, blue = 0;
};
// True when a blue, green, red pixel shows the key.
inline bool ShowsKey(const uint8_t* bgr, const DrawnKey& key) {
    return key.present && bgr[0] == key.blue && bgr[1] == key.green && bgr[2] == key.red;
}
// The whole BMP file and the whole PNG file for a block of blue, green, red pixels, bottom row
// first, `stride` pixels a row. Pixels that show the key are written so that they load back
// transparent. The PNG carries the time of writing.
std::vector<uint8_t> EncodeBmp(const uint8_t* pixels, int width, int height, int stride,
                               const DrawnKey& key);
bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const DrawnKey& key,
               std::vector<uint8_t>& out);
// The whole PNG file for red, green, blue, alpha pixels, top row first. No time is written, so
// the same pixels always give the same bytes.
bool EncodePngRgba(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out);

}  // namespace kestrel
