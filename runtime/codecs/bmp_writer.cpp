// The BMP writer: an uncompressed 24-bit bitmap with a 40-byte header, built in memory.
#include "codecs/image_codecs_c.h"

#include <cstring>

namespace kestrel {
namespace {

constexpr int kBmpHeaderBytes = 54;
constexpr int kPixelsPerMetre = 10000;

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

}  // namespace

// Rows of (width * 3 + 3) rounded down to four bytes, bottom row first; key pixels are
// written in the default key, red 255, green 0, blue 128.
std::vector<uint8_t> EncodeBmp(const uint8_t* pixels, int width, int height, int stride,
                               const DrawnKey& key) {
    size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    size_t fileBytes = kBmpHeaderBytes + rowBytes * size_t(height);
    std::vector<uint8_t> out(fileBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe(out, 2, uint32_t(fileBytes), 4);
    PutLe(out, 10, kBmpHeaderBytes, 4);
    PutLe(out, 14, 40, 4);
    PutLe(out, 18, uint32_t(width), 4);
    PutLe(out, 22, uint32_t(height), 4);
    PutLe(out, 26, 1, 2);
    PutLe(out, 28, 24, 2);
    PutLe(out, 38, kPixelsPerMetre, 4);
    PutLe(out, 42, kPixelsPerMetre, 4);
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = pixels + size_t(row) * size_t(stride) * 3;
        uint8_t* line = out.data() + kBmpHeaderBytes + size_t(row) * rowBytes;
        for (int x = 0; x < width; ++x, in += 3, line += 3) {
            if (ShowsKey(in, key)) {
                line[0] = 128, line[1] = 0, line[2] = 255;
            } else {
                std::memcpy(line, in, 3);
            }
        }
    }
    return out;
}

}  // namespace kestrel
