// Picture loading: the runtime's readers (file to RGBA buffer, the path every sprite load
// takes) against libpng's simplified API for PNG and SDL_LoadBMP for BMP, on the same files:
// 24-bit BMPs, one RLE8 and one 32-bit BMP with bit-field masks and alpha.
// Prints the time per picture of each and, last, the two ratios.
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx2d/image_c.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Picture {
    int width, height;
    bool alpha;
};

// A picture with smooth areas, edges and some noise, like a game sprite sheet.
std::vector<uint8_t> MakePixels(const Picture& p, int channels) {
    std::vector<uint8_t> pixels(size_t(p.width) * p.height * channels);
    uint32_t noise = 12345;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            noise = noise * 1103515245 + 12345;
            uint8_t* px = &pixels[(size_t(y) * p.width + x) * channels];
            bool block = ((x / 24) + (y / 24)) % 3 == 0;
            px[0] = uint8_t(block ? 255 : x * 255 / p.width);
            px[1] = uint8_t(block ? 0 : y * 255 / p.height);
            px[2] = uint8_t((x ^ y) + (noise >> 29));
            if (channels == 4) px[3] = uint8_t(block ? 0 : 255 - (x + y) % 256);
        }
    return pixels;
}

// The file header and an info header of `headerSize` bytes (the masks inside it when it has
// room), followed by `extra` bytes of palette and pixels.
std::vector<uint8_t> BmpHeaders(const Picture& p, uint32_t headerSize, int bits, uint32_t compression,
                                const std::vector<uint32_t>& masks, size_t paletteBytes, size_t extra) {
    uint32_t offset = 14 + headerSize + uint32_t(paletteBytes);
    std::vector<uint8_t> file(offset + extra, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, uint32_t(file.size()), 4);
    put(10, offset, 4);
    put(14, headerSize, 4);
    put(18, uint32_t(p.width), 4);
    put(22, uint32_t(p.height), 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    put(30, compression, 4);
    put(34, uint32_t(extra - paletteBytes), 4);
    for (size_t i = 0; i < masks.size(); ++i) put(54 + 4 * i, masks[i], 4);
    return file;
}

void Save(const std::string& path, const std::vector<uint8_t>& file) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

void WriteBmp(const std::string& path, const Picture& p, const std::vector<uint8_t>& rgb) {
    size_t rowBytes = (size_t(p.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> file = BmpHeaders(p, 40, 24, 0, {}, 0, rowBytes * p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* src = &rgb[(size_t(p.height - 1 - y) * p.width + x) * 3];
            uint8_t* dst = &file[54 + y * rowBytes + x * 3];
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        }
    Save(path, file);
}

// 32 bits with blue, green, red and alpha masks in a 124-byte header, as painting programs
// write pictures with alpha.
void WriteBitFieldBmp(const std::string& path, const Picture& p, const std::vector<uint8_t>& rgba) {
    constexpr uint32_t kBitFields = 3, kHeader = 124, kStart = 14 + kHeader;
    const std::vector<uint32_t> masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    size_t pixelBytes = size_t(p.width) * p.height * 4;
    std::vector<uint8_t> file = BmpHeaders(p, kHeader, 32, kBitFields, masks, 0, pixelBytes);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* src = &rgba[(size_t(p.height - 1 - y) * p.width + x) * 4];
            uint8_t* dst = &file[kStart + (size_t(y) * p.width + x) * 4];
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3];
        }
    Save(path, file);
}

// How many indices from x on equal the one at x, at most `cap`.
int EqualRun(const uint8_t* row, int x, int width, int cap) {
    int run = 1;
    while (x + run < width && run < cap && row[x + run] == row[x]) ++run;
    return run;
}

// One row in RLE8: runs of three or more equal indices, literals (at least three long) of the
// rest, shorter stretches as runs; then the end of the line.
void EncodeRleRow(const uint8_t* row, int width, std::vector<uint8_t>& out) {
    constexpr int kLongest = 255;
    for (int x = 0; x < width;) {
        int run = EqualRun(row, x, width, kLongest);
        int literal = 0;
        while (run < 3 && x + literal < width && literal < kLongest &&
               EqualRun(row, x + literal, width, 3) < 3)
            ++literal;
        if (run >= 3 || literal < 3) {
            out.insert(out.end(), {uint8_t(run), row[x]});
            x += run;
            continue;
        }
        out.insert(out.end(), {0, uint8_t(literal)});
        out.insert(out.end(), row + x, row + x + literal);
        if (literal & 1) out.push_back(0);
        x += literal;
    }
    out.insert(out.end(), {0, 0});
}

// 8 bits, RLE8: the picture's blocks and gradients on 16 levels, a sprite with long runs.
void WriteRle8Bmp(const std::string& path, const Picture& p, const std::vector<uint8_t>& rgb) {
    constexpr uint32_t kRle8 = 1, kHeader = 40, kEntries = 16;
    std::vector<uint8_t> indices(size_t(p.width) * p.height), stream;
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((rgb[i * 3] + rgb[i * 3 + 1]) / 32);
    for (int y = p.height - 1; y >= 0; --y) EncodeRleRow(&indices[size_t(y) * p.width], p.width, stream);
    stream.insert(stream.end(), {0, 1});
    size_t paletteBytes = kEntries * 4;
    std::vector<uint8_t> file =
        BmpHeaders(p, kHeader, 8, kRle8, {}, paletteBytes, paletteBytes + stream.size());
    uint8_t* palette = &file[14 + kHeader];
    for (uint32_t k = 0; k < kEntries; ++k)
        palette[k * 4] = palette[k * 4 + 1] = palette[k * 4 + 2] = uint8_t(k * 17);
    std::copy(stream.begin(), stream.end(), file.begin() + 14 + kHeader + kEntries * 4);
    Save(path, file);
}

void WritePng(const std::string& path, const Picture& p, const std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(p.width);
    image.height = uint32_t(p.height);
    image.format = p.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
}

bool OursLoad(const std::string& path) {
    kestrel::ImageBuffer image;
    return kestrel::ReadImageFile(path.c_str(), 0x8000FF, image);
}

bool LibpngLoad(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool SdlLoad(const std::string& path) {
    SDL_Surface* surface = SDL_LoadBMP(path.c_str());
    if (surface) SDL_FreeSurface(surface);
    return surface != nullptr;
}

// Best of several rounds, in microseconds per file.
template <typename Load>
double TimePerFile(const std::vector<std::string>& files, Load load) {
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        auto start = Clock::now();
        int loaded = 0;
        for (int repeat = 0; repeat < 4; ++repeat)
            for (const std::string& file : files) loaded += load(file) ? 1 : 0;
        double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (loaded != int(files.size()) * 4) {
            std::fprintf(stderr, "a load failed\n");
            std::exit(1);
        }
        best = std::min(best, us / (4.0 * files.size()));
    }
    return best;
}

}  // namespace

int main() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrel-bench-images";
    std::filesystem::create_directories(dir);
    const Picture pictures[] = {{640, 480, false}, {512, 512, true}, {256, 64, false}, {1024, 768, false}};
    std::vector<std::string> bmps, pngs;
    for (size_t i = 0; i < std::size(pictures); ++i) {
        const Picture& p = pictures[i];
        std::string stem = (dir / ("picture" + std::to_string(i))).string();
        WritePng(stem + ".png", p, MakePixels(p, p.alpha ? 4 : 3));
        pngs.push_back(stem + ".png");
        if (!p.alpha) {
            WriteBmp(stem + ".bmp", p, MakePixels(p, 3));
            bmps.push_back(stem + ".bmp");
        } else {
            WriteBitFieldBmp(stem + ".bmp", p, MakePixels(p, 4));
            bmps.push_back(stem + ".bmp");
        }
    }
    std::string rle = (dir / "rle8.bmp").string();
    WriteRle8Bmp(rle, pictures[0], MakePixels(pictures[0], 3));
    bmps.push_back(rle);

    double oursPng = TimePerFile(pngs, OursLoad);
    double libpng = TimePerFile(pngs, LibpngLoad);
    double oursBmp = TimePerFile(bmps, OursLoad);
    double sdl = TimePerFile(bmps, SdlLoad);
    std::filesystem::remove_all(dir);

    std::printf("png: ours %.1f us, libpng simplified %.1f us per picture (%zu pictures)\n", oursPng,
                libpng, pngs.size());
    std::printf("bmp: ours %.1f us, SDL_LoadBMP %.1f us per picture (%zu pictures)\n", oursBmp, sdl,
                bmps.size());
    std::printf("images: png ours/libpng = %.2f, bmp ours/SDL = %.2f\n", oursPng / libpng, oursBmp / sdl);
    return 0;
}
