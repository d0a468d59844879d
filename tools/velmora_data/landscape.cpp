// "iso.2.bmp": a dusk landscape (sky, stars, setting sun, three mountain ranges with pines),
// drawn from integer hashes so that every run gives the same picture.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "velmora_data.h"

namespace velmora_data {
namespace {

uint32_t Hash(uint32_t a, uint32_t b) {
    // Multiply–xorshift mixing of the two inputs. Unsigned overflow wraps, so results are the same
    // on every run.
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps the low 24 bits and divides by 2^24, giving a value in [0, 1).
double Unit(uint32_t a, uint32_t b) { return (Hash(a, b) & 0xFFFFFF) / double(0x1000000); }

double ValueNoise(double x, uint32_t seed) {
    const double cell = std::floor(x);
    const double f = x - cell;
    // Smoothstep weight. For x = 3.25, f = 0.25 and s = 0.15625.
    const double s = f * f * (3 - 2 * f);
    // The offset keeps the cell index non-negative for x down to -100000 before the conversion to
    // unsigned.
    const uint32_t i = uint32_t(int64_t(cell) + 100000);
    return Mix(Unit(i, seed), Unit(i + 1, seed), s);
}

double Fractal(double x, uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int octave = 0; octave < 5; ++octave) {
        // Each octave gets a seed 131 apart from the last, so the octaves are uncorrelated.
        sum += amplitude * ValueNoise(x, seed + octave * 131);
        total += amplitude;
        amplitude *= 0.5;
        x *= 2.03;
    }
    // The five amplitudes sum to 0.96875; dividing by that sum keeps the result in [0, 1).
    return sum / total;
}

Rgb SkyAt(double t) {
    struct Stop {
        double at;
        Rgb colour;
    };
    static const Stop stops[] = {{0.00, {8, 12, 38}},     {0.30, {28, 34, 88}},
                                 {0.50, {78, 58, 124}},   {0.60, {170, 96, 124}},
                                 {0.66, {238, 138, 104}}, {0.72, {255, 186, 120}},
                                 {1.00, {255, 200, 140}}};
    // Finds the first stop at or beyond t and interpolates linearly from the stop before it. For
    // example, t = 0.63 lands halfway between the 0.60 and 0.66 colours.
    for (size_t i = 1; i < sizeof stops / sizeof stops[0]; ++i)
        if (t <= stops[i].at)
            return Mix(stops[i - 1].colour, stops[i].colour,
                       (t - stops[i - 1].at) / (stops[i].at - stops[i - 1].at));
    return stops[6].colour;
}

struct Range {
    double base, amplitude, frequency;
    uint32_t seed;
    Rgb top, bottom;
};

double Ridge(const Range& r, double x) {
    // y grows downwards, so a larger noise value lifts the ridge. The ridge stays within base ±
    // amplitude.
    return r.base - r.amplitude * (Fractal(x * r.frequency, r.seed) - 0.5) * 2;
}

}  // namespace

Picture MakeLandscape(int width, int height) {
    Picture picture(width, height, Rgb{0, 0, 0});
    const double W = width, H = height;
    const double sunX = 0.34 * W, sunY = 0.69 * H, sunRadius = 0.035 * H;
    // Ranges are listed far to near and blended in that order, so nearer ranges cover farther
    // ones.
    const Range ranges[3] = {
        {0.63 * H, 0.09 * H, 3.2 / W, 11, {124, 86, 140}, {150, 100, 134}},
        {0.74 * H, 0.08 * H, 5.0 / W, 23, {64, 46, 98}, {44, 34, 74}},
        {0.86 * H, 0.05 * H, 7.0 / W, 37, {22, 20, 46}, {8, 8, 20}},
    };
    // Pines stand on the nearest range.
    std::vector<std::vector<double>> pines;
    for (uint32_t i = 0; i < 34; ++i) {
        const double bx = Unit(i, 901) * W, h = (0.025 + 0.04 * Unit(i, 902)) * H;
        // The pine base sits 2 pixels below the ridge, so no gap shows under the tree.
        const double by = Ridge(ranges[2], bx) + 2;
        // Triangle with its apex h above the base and base corners ±0.22 h either side.
        pines.push_back({bx, by - h, bx + 0.22 * h, by, bx - 0.22 * h, by});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            Rgb c = SkyAt(py / H);
            const double sunDistance = std::hypot(px - sunX, py - sunY);
            // Gaussian glow with a sigma of 0.2 W.
            const double glow = std::exp(-sunDistance * sunDistance / (2 * 0.2 * W * 0.2 * W));
            c = Mix(c, Rgb{255, 170, 110}, glow * 0.45);
            // Sun disc with an edge one pixel soft.
            c = Mix(c, Rgb{255, 232, 186}, Coverage(sunDistance - sunRadius));
            for (int i = 0; i < 3; ++i) {
                const Range& r = ranges[i];
                // The distance is positive above the ridge (sky) and negative below it (land).
                double distance = Ridge(r, px) - py;
                if (i == 2)
                    for (const std::vector<double>& tree : pines)
                        if (std::abs(px - tree[0]) < tree[2] - tree[0] + 2 && py > tree[1] - 2)
                            distance = std::min(distance, ConvexDistance(px, py, tree));
                // Depth is 0 at the highest point the ridge can reach (base - amplitude) and 1 at
                // the bottom of the picture.
                const double depth = std::clamp((py - r.base + r.amplitude) / (H - r.base + r.amplitude), 0.0, 1.0);
                Rgb land = Mix(r.top, r.bottom, depth);
                // The sun's light catches the far slopes.
                land = Mix(land, Rgb{255, 160, 120}, glow * (0.35 - 0.15 * i));
                c = Mix(c, land, Coverage(distance));
            }
            if (py < 0.6 * H) {
                const uint32_t cellX = uint32_t(x / 6), cellY = uint32_t(y / 6);
                const uint32_t h = Hash(cellX * 977 + cellY, 5);
                // One cell in 64 holds a star, at a single pixel whose position inside the 6x6
                // cell comes from other bits of the hash.
                if ((h & 63) == 0 && uint32_t(x % 6) == (h >> 8) % 6 && uint32_t(y % 6) == (h >> 12) % 6) {
                    // Stars fade linearly to nothing at 0.6 H.
                    const double fade = 1 - py / (0.6 * H);
                    const double bright = (0.35 + 0.65 * Unit(h, 7)) * fade;
                    c = Mix(c, Rgb{255, 250, 235}, bright);
                }
            }
            // Dither is added before Set rounds each channel, which breaks up bands in the
            // gradients.
            const double d = Dither(x, y);
            picture.Set(x, y, Rgb{c.r + d, c.g + d, c.b + d});
        }
    }
    return picture;
}

}  // namespace velmora_data
