// The PNG reader: any PNG that comes out of libpng's expansions as grey, grey with alpha, RGB or
// RGBA with 8-bit samples, into RGBA. Refusals for depth and colour type print a two-line
// message on standard output. The colour key applies to RGB pictures only. A decoding that
// fails after an allocation failed, libpng's own included, marks the picture as out of memory.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs/image_codecs_c.h"

namespace kestrel {
namespace {

// Deflate cannot shrink data by more than about 1032:1; a header promising more raw bytes
// than the file could hold is refused before anything is allocated.
constexpr uint64_t kMaxInflateRatio = 1100;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(8) << 20;

// Everything the decoding frame touches lives here, so nothing with a destructor sits in the
// frame that libpng may leave by longjmp.
struct PngJob {
    const uint8_t* data;
    size_t size;
    size_t pos;
    int32_t key;
    const char* name;
    ImageBuffer* image;
    png_bytep* rows;  // malloc'ed; freed by DecodePng
    int channels;
    bool allocationFailed;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t n) {
    PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (n > job->size - job->pos) png_error(png, "truncated");
    std::memcpy(out, job->data + job->pos, n);
    job->pos += n;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// libpng's own allocations, so that one it could not have is told from a damaged file.
png_voidp Allocate(png_structp png, png_alloc_size_t bytes) {
    void* block = std::malloc(bytes);
    if (!block) static_cast<PngJob*>(png_get_mem_ptr(png))->allocationFailed = true;
    return block;
}
void Release(png_structp, png_voidp block) { std::free(block); }

void SetExpansions(png_structp png, png_infop info) {
    int colourType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
}

bool RawSizePlausible(png_structp png, png_infop info, size_t fileSize) {
    uint64_t bitsPerPixel = uint64_t(png_get_bit_depth(png, info)) * png_get_channels(png, info);
    uint64_t rowBytes = (uint64_t(png_get_image_width(png, info)) * bitsPerPixel + 7) / 8 + 1;
    return rowBytes * png_get_image_height(png, info) <= fileSize * kMaxInflateRatio + 65536;
}

bool AcceptedAfterExpansion(png_structp png, png_infop info, const char* name) {
    int channels = png_get_channels(png, info);
    if (channels < 1 || channels > 4) return false;
    int depth = png_get_bit_depth(png, info);
    if (depth != 8) {
        std::printf("File %s has bit depth %d.\n", name, depth);
        std::puts("Only bit depth of 8 is supported.");
        return false;
    }
    int colourType = png_get_color_type(png, info);
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_GRAY_ALPHA &&
        colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        std::printf("File %s has unsupported color type.\n", name);
        std::puts("Types GRAY, RGB and RGB_ALPHA are supported.");
        return false;
    }
    return true;
}

// The only frame with a setjmp: plain data only.
bool DecodeInFrame(PngJob* job, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, job, ReadFromMemory);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 256);
    png_read_info(png, info);
    uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (!ImageSizeAllowed(width, height) || !RawSizePlausible(png, info, job->size)) return false;
    SetExpansions(png, info);
    png_read_update_info(png, info);
    if (!AcceptedAfterExpansion(png, info, job->name)) return false;
    job->channels = png_get_channels(png, info);
    if (png_get_rowbytes(png, info) > size_t(width) * 4) return false;
    if (!job->image->Resize(int32_t(width), int32_t(height))) return false;
    job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (height ? height : 1)));
    if (!job->rows) {
        job->allocationFailed = true;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) job->rows[y] = job->image->Row(int32_t(y));
    png_read_image(png, job->rows);
    return true;
}

// Rows were decoded at the start of each RGBA row; spread them out from the right end.
// A key of -1 never equals a 24-bit colour.
void ExpandToRgba(ImageBuffer& image, int channels, int32_t key) {
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.Row(y);
        for (int32_t x = image.width - 1; x >= 0; --x) {
            uint32_t pixel;
            if (channels == 1) {
                pixel = row[x] * 0x010101u | 0xFF000000u;
            } else if (channels == 2) {
                pixel = row[x * 2] * 0x010101u | uint32_t(row[x * 2 + 1]) << 24;
            } else {
                const uint8_t* in = row + size_t(x) * 3;
                uint32_t packed = in[0] | in[1] << 8 | in[2] << 16;
                pixel = packed == uint32_t(key) ? 0 : packed | 0xFF000000u;
            }
            uint8_t* out = row + size_t(x) * 4;
            out[0] = uint8_t(pixel);
            out[1] = uint8_t(pixel >> 8);
            out[2] = uint8_t(pixel >> 16);
            out[3] = uint8_t(pixel >> 24);
        }
    }
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, int32_t colourKey, const char* name,
               ImageBuffer& image) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        image.Free();
        return false;
    }
    PngJob job{data, size, 0, colourKey, name ? name : "", &image, nullptr, 0, false};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, &job,
                                               Allocate, Release);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info && DecodeInFrame(&job, png, info);
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::free(job.rows);
    if (!ok) {
        image.Free();
        if (job.allocationFailed) image.outOfMemory = true;
        return false;
    }
    if (job.channels != 4) ExpandToRgba(image, job.channels, colourKey);
    return true;
}

}  // namespace kestrel
