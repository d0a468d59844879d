// Pictures, shape distances and the files velmora_data writes them to, through the runtime's
// picture writers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "codecs/image_codecs_c.h"
#include "velmora_data.h"

namespace velmora_data {

// The pixel buffer is width * height * 3 bytes; the loops fill every pixel with the fill colour.
Picture::Picture(int w, int h, Rgb fill) : width(w), height(h), rgb(size_t(w) * h * 3) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(x, y, fill);
}

static uint8_t Channel(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

void Picture::Set(int x, int y, Rgb c) { SetRaw(x, y, Channel(c.r), Channel(c.g), Channel(c.b)); }

void Picture::SetRaw(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    // Writes outside the picture are silently dropped, so shapes may overhang the edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

static bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The unique_ptr closes the file if fwrite throws or returns early.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Releasing the pointer first means the file is closed only once, by this explicit fclose,
    // whose result is checked.
    return std::fclose(file.release()) == 0 && written;  // the last flush can fail too
}

// The runtime's writer takes blue, green, red rows, bottom row first.
bool WriteBmp(const std::string& path, const Picture& picture) {
    std::vector<uint8_t> bgr(picture.rgb.size());
    for (int y = 0; y < picture.height; ++y) {
        // Row y is written to row height - 1 - y, with red and blue swapped, giving bottom-up BGR.
        uint8_t* out = &bgr[size_t(picture.height - 1 - y) * picture.width * 3];
        for (int x = 0; x < picture.width; ++x, out += 3) {
            const uint8_t* p = picture.At(x, y);
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    }
    return WriteBytes(path, kestrel::EncodeBmp(bgr.data(), picture.width, picture.height,
                                               picture.width, kestrel::DrawnKey{}));
}

bool WritePngRgba(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> file;
    return kestrel::EncodePngRgba(rgba.data(), width, height, file) && WriteBytes(path, file);
}

// Linear ramp: a distance of -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0, so an edge spans one unit.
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
    // Projects the point onto the segment and clamps to its ends. A zero-length segment measures
    // from a alone, giving a disc of radius r.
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
        // The vertex average lies inside a convex polygon, which lets each normal be oriented
        // without knowing the winding.
        cx += xy[2 * i] / n;
        cy += xy[2 * i + 1] / n;
    }
    double worst = -1e9;
    for (size_t i = 0; i < n; ++i) {
        const double ax = xy[2 * i], ay = xy[2 * i + 1];
        const double bx = xy[2 * ((i + 1) % n)], by = xy[2 * ((i + 1) % n) + 1];
        double nx = by - ay, ny = ax - bx;
        const double length = std::hypot(nx, ny);
        // Repeated points make zero-length edges, which are skipped.
        if (length == 0) continue;
        nx /= length;
        ny /= length;
        if ((cx - ax) * nx + (cy - ay) * ny > 0) {  // make the normal point outwards
            nx = -nx;
            ny = -ny;
        }
        // Inside the polygon every term is negative, so the largest term is minus the distance to
        // the nearest edge.
        worst = std::max(worst, (x - ax) * nx + (y - ay) * ny);
    }
    return worst;
}

double Dither(int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Bayer ranks 0 to 15 map to evenly spaced offsets from -0.46875 to 0.46875.
    return (bayer[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

}  // namespace velmora_data
