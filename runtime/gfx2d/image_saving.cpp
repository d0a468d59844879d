// Image saving: the back buffer or a sprite's picture written as a 24-bit BMP or an RGBA PNG.
// Pixels showing the colour key are written so that the file loads back transparent there.
// The file is built in memory and put in place in one step.
#include "gfx2d/image_saving.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstring>
#include <ctime>
#include <new>

#include "base/paths_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/image_saving_c.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"
#include "platform/atomic_file.h"

namespace kestrel {
namespace {

constexpr int kBmpHeaderBytes = 54;
constexpr int kPixelsPerMetre = 10000;

void PutLe(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = uint8_t(value >> (8 * i));
}

bool IsKey(const uint8_t* bgr, const DrawnKey& key) {
    return key.present && bgr[0] == key.blue && bgr[1] == key.green && bgr[2] == key.red;
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void NoFlush(png_structp) {}

// libpng's part, kept apart from objects with destructors since its errors jump back here.
bool WritePngRows(png_bytepp rows, int width, int height, std::vector<uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendToVector, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_time modified;
    png_convert_from_time_t(&modified, std::time(nullptr));
    png_set_tIME(png, info, &modified);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ValidBlock(const uint8_t* pixels, int width, int height, int stride) {
    return pixels && width > 0 && height > 0 && stride >= width &&
           int64_t(stride) * height <= (int64_t(1) << 28);
}

}  // namespace

bool IsPngName(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    if (n <= 4) return false;
    const char* end = path + n - 4;
    return end[0] == '.' && std::tolower(uint8_t(end[1])) == 'p' &&
           std::tolower(uint8_t(end[2])) == 'n' && std::tolower(uint8_t(end[3])) == 'g';
}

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
            if (IsKey(in, key)) {
                line[0] = 128, line[1] = 0, line[2] = 255;
            } else {
                std::memcpy(line, in, 3);
            }
        }
    }
    return out;
}

// Top row first in blue, green, red, alpha; key pixels become transparent.
bool EncodePng(const uint8_t* pixels, int width, int height, int stride, const DrawnKey& key,
               std::vector<uint8_t>& out) {
    std::vector<uint8_t> image;
    std::vector<png_bytep> rows;
    try {
        image.resize(size_t(width) * size_t(height) * 4);
        rows.resize(size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = pixels + size_t(row) * size_t(stride) * 3;
        uint8_t* line = image.data() + size_t(height - 1 - row) * size_t(width) * 4;
        rows[size_t(height - 1 - row)] = line;
        for (int x = 0; x < width; ++x, in += 3, line += 4) {
            if (IsKey(in, key)) {
                line[0] = 255, line[1] = 0, line[2] = 0, line[3] = 0;
            } else {
                line[0] = in[0], line[1] = in[1], line[2] = in[2], line[3] = 255;
            }
        }
    }
    out.clear();
    return WritePngRows(rows.data(), width, height, &out);
}

namespace {

DrawnKey ProbedKey() {
    DrawnKey key;
    key.present = ProbeKeyColour(key.red, key.green, key.blue);
    return key;
}

// Packs BGRA texels into BGR in place, transparent ones in the colour the key shows once
// drawn, so that the file loads back transparent there whatever colour the texel held.
void KeyTransparentTexels(std::vector<uint8_t>& texels, size_t count, const DrawnKey& key) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* in = &texels[i * 4];
        uint8_t* out = &texels[i * 3];
        bool transparent = key.present && in[3] == 0;
        uint8_t b = transparent ? key.blue : in[0], g = transparent ? key.green : in[1];
        uint8_t r = transparent ? key.red : in[2];
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
}

bool WriteWithKey(const char* path, const uint8_t* pixels, int width, int height, int stride,
                  const DrawnKey& key) {
    if (!path || !*path || !ValidBlock(pixels, width, height, stride)) return false;
    std::vector<uint8_t> file;
    try {
        if (IsPngName(path)) {
            if (!EncodePng(pixels, width, height, stride, key, file)) return false;
        } else {
            file = EncodeBmp(pixels, width, height, stride, key);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return platform::ReplaceFileContents(NativePath(path), file.data(), file.size());
}

}  // namespace

// The key mode of the original interface is never turned on by a command; it changes nothing.
bool WriteImageFile(const char* path, const uint8_t* pixels, int width, int height, int stride,
                    bool /*keyMode*/) {
    return WriteWithKey(path, pixels, width, height, stride, ProbedKey());
}

// Writes the back buffer; 1 on success, 0 on failure.
double SaveScreen(const ValueString& path) {
    if (!HaveGlContext()) return 0;
    int width = 0, height = 0;
    ScreenSize(width, height);
    if (width < 1 || height < 1) return 0;
    ReplayPendingFrame();
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (Render2D().currentTarget < 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    return WriteImageFile(path.CStr(), pixels.data(), width, height, width, false) ? 1 : 0;
}

// Writes a sprite's picture (not the padding of its texture); 1 on success, 0 on failure.
double SaveSprite(const ValueString& path, double sprite) {
    int slot = 0;
    if (!HaveGlContext() || !SlotFromNumber(sprite, slot)) return 0;
    const SpriteSlot& s = Sprites().slots[slot];
    if (!s.texture || s.width < 1 || s.height < 1) return 0;
    std::vector<uint8_t> texels;
    GLint textureWidth = 0, textureHeight = 0;
    {
        KeepCurrentSlot keep;
        glBindTexture(GL_TEXTURE_2D, s.texture);
        // The buffer follows the texture GL holds, whatever the slot records.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &textureWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &textureHeight);
        if (s.width > textureWidth || s.height > textureHeight) return 0;
        try {
            texels.resize(size_t(textureWidth) * size_t(textureHeight) * 4);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    }
    DrawnKey key = ProbedKey();
    KeyTransparentTexels(texels, size_t(textureWidth) * size_t(textureHeight), key);
    return WriteWithKey(path.CStr(), texels.data(), s.width, s.height, textureWidth, key) ? 1 : 0;
}

}  // namespace kestrel
