// Decoded pictures and the two image readers (BMP, PNG) that fill them.
//
// Readers take the whole file in memory and produce RGBA rows, top row first. Every size is
// checked before use: sides above kMaxImageSide or more than kMaxImagePixels pixels are
// refused, so no file can make a reader allocate more than 64 MB of pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(1) << 24;
constexpr int32_t kNoColourKey = -1;
constexpr size_t kMaxImageFileBytes = size_t(128) << 20;

// A decoded picture: width x height RGBA pixels, rows top to bottom.
struct ImageBuffer {
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;
    size_t capacity = 0;  // bytes owned by pixels

    // Makes room for a w x h picture, reusing the block when it is big enough.
    bool Resize(int32_t w, int32_t h);
    // Frees the pixels and sets every size to 0.
    void Free();
    uint8_t* Row(int32_t y) { return pixels.get() + size_t(y) * size_t(width) * 4; }
    const uint8_t* Row(int32_t y) const { return pixels.get() + size_t(y) * size_t(width) * 4; }
};

// True when a picture of this size may be decoded (0 sides are allowed, negatives are not).
bool ImageSizeAllowed(int64_t width, int64_t height);

// BMP (12- or 40-byte header, 1/4/8/24/32 bits). False and an empty buffer on any fault.
bool DecodeBmp(const uint8_t* data, size_t size, int32_t colourKey, ImageBuffer& image);
// PNG through libpng. `name` is only used in the refusal messages.
bool DecodePng(const uint8_t* data, size_t size, int32_t colourKey, const char* name,
               ImageBuffer& image);

// Reads a picture file (a native path) with the BMP reader, then the PNG reader.
bool ReadImageFile(const char* path, int32_t colourKey, ImageBuffer& image);

}  // namespace kestrel
