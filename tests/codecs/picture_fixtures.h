// Picture fixtures: BMP files built byte by byte, the readers on a whole file in memory, and
// reference decoding through libpng's own simplified reader.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codecs/image_codecs_c.h"

namespace kestrel::test {

inline void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(uint8_t(value >> (8 * i)));
}

struct BmpFile {
    int headerSize = 40;
    int64_t width = 1;
    int64_t height = 1;
    int bits = 24;
    std::string palette;      // raw palette bytes (3 or 4 per entry)
    std::string rows;         // raw pixel rows, bottom row first
    int64_t dataOffset = -1;  // -1: right after the palette

    std::string Bytes() const {
        std::string out = "BM";
        int64_t offset = dataOffset >= 0 ? dataOffset : 14 + headerSize + int64_t(palette.size());
        PutLe(out, 14 + headerSize + palette.size() + rows.size(), 4);
        PutLe(out, 0, 4);
        PutLe(out, uint64_t(offset), 4);
        PutLe(out, uint64_t(headerSize), 4);
        int sideBytes = headerSize == 12 ? 2 : 4;
        PutLe(out, uint64_t(width), sideBytes);
        PutLe(out, uint64_t(height), sideBytes);
        PutLe(out, 1, 2);
        PutLe(out, uint64_t(bits), 2);
        if (headerSize == 40) out += std::string(24, '\0');
        return out + palette + rows;
    }
};

// 24-bit rows (bottom row first, padded to 4 bytes) from top-down RGB triples.
inline std::string Rows24(int width, int height, const std::vector<uint32_t>& rgbTopDown) {
    std::string rows;
    for (int r = height - 1; r >= 0; --r) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = rgbTopDown[size_t(r) * width + x];
            rows += char(c & 255);          // blue
            rows += char((c >> 8) & 255);   // green
            rows += char((c >> 16) & 255);  // red
        }
        while (rows.size() % 4) rows += '\0';
    }
    return rows;
}

inline bool Decode(const std::string& bytes, int32_t key, ImageBuffer& image) {
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    return DecodeBmp(data, bytes.size(), key, image) ||
           DecodePng(data, bytes.size(), key, "test.png", image);
}

// A damaged file is refused, and the buffer left from an earlier picture is freed.
inline void ExpectRefused(const std::string& bytes, const char* what) {
    ImageBuffer image;
    ASSERT_TRUE(image.Resize(4, 4));
    auto data = reinterpret_cast<const uint8_t*>(bytes.data());
    EXPECT_FALSE(DecodeBmp(data, bytes.size(), -1, image)) << what;
    EXPECT_EQ(image.width, 0) << what;
    EXPECT_EQ(image.capacity, 0u) << what;
    EXPECT_EQ(image.pixels, nullptr) << what;
}

inline uint32_t PixelAt(const ImageBuffer& image, int x, int y) {
    const uint8_t* p = image.Row(y) + x * 4;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The suite's reference pictures are stored as plain 8-bit RGBA: read them untransformed.
struct Rgba {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

inline bool ReadReference(const std::string& path, Rgba& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA &&
              png_get_bit_depth(png, info) == 8;
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    png_bytepp rows = png_get_rows(png, info);
    out.pixels.clear();
    for (uint32_t y = 0; ok && y < out.height; ++y)
        out.pixels.insert(out.pixels.end(), rows[y], rows[y] + out.width * 4);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

}  // namespace kestrel::test
