// Pictures, shape distances and the BMP and PNG writers of velmora_data.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "velmora_data.h"

namespace velmora_data {

Picture::Picture(int w, int h, Rgb fill) : width(w), height(h), rgb(size_t(w) * h * 3) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(x, y, fill);
}

static uint8_t Channel(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void Picture::Set(int x, int y, Rgb c) { SetRaw(x, y, Channel(c.r), Channel(c.g), Channel(c.b)); }

void Picture::SetRaw(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

static void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

static void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return std::fclose(file.release()) == 0 && written;  // the last flush can fail too
}

bool WriteBmp(const std::string& path, const Picture& picture) {
    const uint32_t rowSize = (uint32_t(picture.width) * 3 + 3) / 4 * 4;
    const uint32_t dataSize = rowSize * uint32_t(picture.height);
    std::vector<uint8_t> out;
    out.reserve(54 + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54 + dataSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uint32_t(picture.width));
    Put32(out, uint32_t(picture.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);          // no compression
    Put32(out, dataSize);
    Put32(out, 2835);       // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        for (uint32_t pad = uint32_t(picture.width) * 3; pad < rowSize; ++pad) out.push_back(0);
    }
    return WriteBytes(path, out);
}

bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file.release()) == 0;
}

double Coverage(double signedDistance) { return std::clamp(0.5 - signedDistance, 0.0, 1.0); }

double Mix(double a, double b, double t) { return a + (b - a) * t; }

Rgb Mix(Rgb a, Rgb b, double t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

Rgb Scale(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }

double CircleDistance(double x, double y, double cx, double cy, double r) {
    return std::hypot(x - cx, y - cy) - r;
}

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by, double r) {
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - r;
}

// Largest distance to the polygon's edge lines: exact inside and along the edges, which is
// all the anti-aliasing needs.
double ConvexDistance(double x, double y, const std::vector<double>& xy) {
    const size_t n = xy.size() / 2;
    double cx = 0, cy = 0;
    for (size_t i = 0; i < n; ++i) {
        cx += xy[2 * i] / n;
        cy += xy[2 * i + 1] / n;
    }
    double worst = -1e9;
    for (size_t i = 0; i < n; ++i) {
        const double ax = xy[2 * i], ay = xy[2 * i + 1];
        const double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
        double nx = by - ay, ny = ax - bx;
        const double length = std::hypot(nx, ny);
        if (length == 0) continue;
        nx /= length;
        ny /= length;
        if ((cx - ax) * nx + (cy - ay) * ny > 0) {  // make the normal point outwards
            nx = -nx;
            ny = -ny;
        }
        worst = std::max(worst, (x - ax) * nx + (y - ay) * ny);
    }
    return worst;
}

double Dither(int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (bayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

}  // namespace velmora_data
