// The PNG writer: 8-bit RGBA pictures through libpng, into memory.
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <new>

#include "codecs/image_codecs_c.h"

namespace kestrel {
namespace {

// libpng's write callback appends each block to the vector; a failed append is turned into
// png_error, so the jump lands in WritePngRows' setjmp and the write returns false.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// Output goes to memory, so a flush has nothing to do.
void NoFlush(png_structp) {}

// libpng's part, kept apart from objects with destructors since its errors jump back here.
// `modified`, when given, goes into a tIME chunk.
bool WritePngRows(png_bytepp rows, int width, int height, const png_time* modified,
                  std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Every png_error raised during the write, including AppendToVector's out of memory, returns
    // here; `out` may then hold a partial file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendToVector, NoFlush);
    // Each row must hold width * 4 bytes: 8-bit RGBA, not interlaced.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (modified) png_set_tIME(png, info, modified);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A block of RGBA rows, top row first, as a whole file.
bool EncodeRgbaBlock(const uint8_t* rgba, int width, int height, const png_time* modified,
                     std::vector<uint8_t>& out) {
    std::vector<png_bytep> rows;
    try {
        // The row table is allocated outside libpng's frame, so its failure is reported as a plain
        // false.
        rows.resize(size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // libpng copies each row before it transforms anything, so the pixels stay untouched.
    for (int row = 0; row < height; ++row)
        rows[size_t(row)] = const_cast<png_bytep>(rgba + size_t(row) * size_t(width) * 4);
    // Cleared first because AppendToVector only appends.
    out.clear();
    return WritePngRows(rows.data(), width, height, modified, &out);
}

}  // namespace

// True only for a name longer than four bytes that ends in ".png" in any case. "a.PNG" passes;
// ".png" alone (n = 4) and null do not. The uint8_t cast keeps tolower defined for high bytes.
bool IsPngName(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    if (n <= 4) return false;
    const char* end = path + n - 4;
    return end[0] == '.' && std::tolower(uint8_t(end[1])) == 'p' &&
           std::tolower(uint8_t(end[2])) == 'n' && std::tolower(uint8_t(end[3])) == 'g';
}

// Key pixels become transparent.
bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const DrawnKey& key,
               std::vector<uint8_t>& out) {
    std::vector<uint8_t> image;
    try {
        image.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int row = 0; row < height; ++row) {
        // Source pixels are three bytes each, with the stride counted in pixels. Rows are flipped:
        // with height 4, source row 0 fills output row 3.
        const uint8_t* in = pixels + size_t(row) * size_t(stride) * 3;
        uint8_t* line = image.data() + size_t(height - 1 - row) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, in += 3, line += 4) {
            if (ShowsKey(in, key)) {
                // A key pixel is written as blue with alpha 0.
                line[0] = 0, line[1] = 0, line[2] = 255, line[3] = 0;
            } else {
                // The source bytes are stored in reverse order, so in[2] becomes red.
                line[0] = in[2], line[1] = in[1], line[2] = in[0], line[3] = 255;
            }
        }
    }
    png_time modified;
    // EncodePng stamps the current time in a tIME chunk. EncodePngRgba passes null, so its files
    // carry no tIME.
    png_convert_from_time_t(&modified, std::time(nullptr));
    return EncodeRgbaBlock(image.data(), width, height, &modified, out);
}

bool EncodePngRgba(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out) {
    return EncodeRgbaBlock(rgba, width, height, nullptr, out);
}

}  // namespace kestrel
