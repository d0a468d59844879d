// Picture loading: the runtime's readers (file to RGBA buffer, the path every sprite load
// takes) against libpng's simplified API for PNG and SDL_LoadBMP for BMP, on the same files.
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

void WriteBmp(const std::string& path, const Picture& p, const std::vector<uint8_t>& rgb) {
    size_t rowBytes = (size_t(p.width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> file(54 + rowBytes * p.height, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, uint32_t(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(p.width), 4);
    put(22, uint32_t(p.height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* src = &rgb[(size_t(p.height - 1 - y) * p.width + x) * 3];
            uint8_t* dst = &file[54 + y * rowBytes + x * 3];
            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
        }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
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
        }
    }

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
