// The examples' pictures. Shapes have hard edges: a blend with the key colour around a sprite
// would show as a pink fringe once the key is made transparent.
#include <cmath>

#include "example_data.h"

namespace example_data {
namespace {

using velmora_data::CircleDistance;
using velmora_data::Mix;
using velmora_data::SegmentDistance;

constexpr double kPi = 3.14159265358979323846;
// Side of each walking frame and of the star picture; frame n of the walk sheet takes columns 32n
// to 32n + 31.
constexpr int kFrameSide = 32;
constexpr int kWalkFrames = 4;
constexpr int kTileSide = 32;

// Distances are signed and only a negative one counts as inside, so a point at distance exactly
// zero lies outside the shape.
bool Inside(double distance) { return distance < 0; }

// Even-odd rule for a closed polygon given as x, y pairs.
bool InsidePolygon(double x, double y, const std::vector<double>& xy) {
    bool inside = false;
    const size_t n = xy.size() / 2;
    // j trails i and starts at the last vertex, so the first edge tested joins the last point to
    // the first and closes the polygon; an empty list gives n = 0 and the loop never runs.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // Toggles when the ray to the right of the point crosses edge i to j; the y test puts yi
        // and yj on opposite sides of y, so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

void DrawCreature(Picture& sheet, int frame) {
    const double left = frame * kFrameSide, phase = frame * kPi / 2;
    const Rgb body = {250, 170, 40}, leg = {120, 60, 20}, eye = {255, 255, 255}, pupil = {20, 20, 40};
    for (int y = 0; y < kFrameSide; ++y)
        for (int x = 0; x < kFrameSide; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // With four frames the phase advances a quarter turn per frame, so sin(phase) runs 0,
            // 1, 0, -1 and the stride is 0, 4, 0, -4 pixels.
            const double stride = 4 * std::sin(phase);
            // Layers are painted back to front, each later hit overwriting the colour: legs, body,
            // eye whites, then pupils; a pixel no shape hits keeps the key.
            Rgb colour = kKey;
            // Legs run from hips at (12, 20) and (20, 20) to feet at y 29, the stride pushing the
            // two feet opposite ways.
            if (Inside(SegmentDistance(px, py, 12, 20, 12 + stride, 29, 1.6)) ||
                Inside(SegmentDistance(px, py, 20, 20, 20 - stride, 29, 1.6)))
                colour = leg;
            // The fraction given to Mix grows with py, from about 0.16 at the body's top row to
            // 0.84 at its bottom.
            if (Inside(CircleDistance(px, py, 16, 14, 10))) colour = Mix(body, Rgb{200, 110, 20}, py / 28);
            if (Inside(CircleDistance(px, py, 12, 11, 2.8)) || Inside(CircleDistance(px, py, 20, 11, 2.8)))
                colour = eye;
            if (Inside(CircleDistance(px, py, 12.8, 11.5, 1.3)) || Inside(CircleDistance(px, py, 20.8, 11.5, 1.3)))
                colour = pupil;
            sheet.Set(int(left) + x, y, colour);
        }
}

// Height is measured from the picture's top; the two sines keep it within base ± (a + b), e.g. 255
// to 345 for the far ridge.
double RidgeHeight(double x, double base, double a, double b, double phase) {
    return base + a * std::sin(x / 70 + phase) + b * std::sin(x / 23 + 2 * phase);
}

void DrawGrass(Picture& sheet, int left) {
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) {
            const bool blade = (x * 7 + y * 3) % 11 == 0;
            sheet.Set(left + x, y, blade ? Rgb{110, 190, 80} : Rgb{70, 150, 60});
        }
}

void DrawMud(Picture& sheet, int left) {
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) {
            const bool spot = Inside(CircleDistance(x, y, 9, 10, 3)) || Inside(CircleDistance(x, y, 22, 21, 4));
            sheet.Set(left + x, y, spot ? Rgb{85, 60, 30} : Rgb{125, 92, 52});
        }
}

void DrawWall(Picture& sheet, int left) {
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) {
            // Courses are 8 rows high with the bottom row of each as mortar; odd courses shift by
            // 8 so 16-wide bricks stagger, e.g. mortar at x 7 and 23 on y 12, at x 15 and 31 on y
            // 4. Both periods divide 32, so the tile repeats seamlessly.
            const int course = y / 8, shift = course % 2 ? 8 : 0;
            const bool mortar = y % 8 == 7 || (x + shift) % 16 == 15;
            sheet.Set(left + x, y, mortar ? Rgb{80, 80, 88} : Rgb{150, 150, 162});
        }
}

}  // namespace

Picture WalkSheet() {
    Picture sheet(kFrameSide * kWalkFrames, kFrameSide, kKey);
    for (int frame = 0; frame < kWalkFrames; ++frame) DrawCreature(sheet, frame);
    return sheet;
}

Picture Rock() {
    constexpr int kSide = 64;
    Picture rock(kSide, kSide, kKey);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double dx = x + 0.5 - 32, dy = y + 0.5 - 32, angle = std::atan2(dy, dx);
            // The edge stays between 21 and 31 pixels from the centre, so the outline fits inside
            // the 64-pixel square.
            const double radius = 26 + 3 * std::sin(3 * angle) + 2 * std::cos(5 * angle + 1);
            // Pixels outside the outline are skipped and keep the colour the picture was built
            // with.
            if (std::hypot(dx, dy) >= radius) continue;
            // Inside the outline dx + dy lies within about ±44, so the fraction runs from about
            // 0.13 at the top left to 0.87 at the bottom right.
            Rgb colour = Mix(Rgb{170, 160, 150}, Rgb{90, 84, 78}, (dx + dy + 60) / 120);
            if (Inside(CircleDistance(x, y, 24, 26, 5)) || Inside(CircleDistance(x, y, 40, 40, 4)))
                colour = {70, 64, 60};
            rock.Set(x, y, colour);
        }
    return rock;
}

Picture Star() {
    Picture star(kFrameSide, kFrameSide, kKey);
    std::vector<double> points;
    for (int i = 0; i < 10; ++i) {
        // Ten vertices a fifth of π apart alternate between radius 15 (even i) and 6.5, the first
        // pointing straight up since y grows downward.
        const double angle = -kPi / 2 + i * kPi / 5, radius = i % 2 ? 6.5 : 15;
        points.push_back(16 + radius * std::cos(angle));
        points.push_back(16.5 + radius * std::sin(angle));
    }
    for (int y = 0; y < kFrameSide; ++y)
        for (int x = 0; x < kFrameSide; ++x)
            if (InsidePolygon(x + 0.5, y + 0.5, points)) star.Set(x, y, Mix(Rgb{255, 240, 120}, Rgb{250, 190, 30}, y / 32.0));
    return star;
}

Picture Landscape(bool dusk) {
    constexpr int kWidth = 640, kHeight = 480;
    const Rgb skyTop = dusk ? Rgb{40, 30, 90} : Rgb{90, 150, 230};
    const Rgb skyLow = dusk ? Rgb{250, 140, 80} : Rgb{190, 220, 250};
    const Rgb far = dusk ? Rgb{70, 50, 90} : Rgb{90, 160, 90};
    const Rgb near = dusk ? Rgb{40, 30, 60} : Rgb{50, 120, 50};
    const Rgb sun = dusk ? Rgb{255, 180, 90} : Rgb{255, 240, 150};
    Picture picture(kWidth, kHeight, skyTop);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The fraction is y / 330 capped at 1, so every row from 330 down gets the same full
            // weight.
            Rgb colour = Mix(skyTop, skyLow, y / 330.0 > 1 ? 1 : y / 330.0);
            if (Inside(CircleDistance(x, y, 520, 110, 30))) colour = sun;
            // y grows downward, so a pixel below the ridge line is ground; the near ridge, tested
            // second, covers the far one where they overlap.
            if (y > RidgeHeight(x, 300, 30, 15, 0)) colour = far;
            if (y > RidgeHeight(x, 370, 25, 10, 2)) colour = near;
            picture.Set(x, y, colour);
        }
    return picture;
}

Picture Tiles() {
    Picture sheet(3 * kTileSide, kTileSide, kKey);
    DrawGrass(sheet, 0);
    DrawMud(sheet, kTileSide);
    DrawWall(sheet, 2 * kTileSide);
    return sheet;
}

Picture Token() {
    constexpr int kSide = 24;
    Picture token(kSide, kSide, kKey);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Later circles overwrite earlier ones: a white disc of radius 10.5, a blue one of 8.5
            // leaving a 2-pixel rim, then a highlight up and left of centre.
            if (Inside(CircleDistance(px, py, 12, 12, 10.5))) token.Set(x, y, Rgb{250, 250, 255});
            if (Inside(CircleDistance(px, py, 12, 12, 8.5))) token.Set(x, y, Rgb{50, 100, 230});
            if (Inside(CircleDistance(px, py, 9.5, 9.5, 2.5))) token.Set(x, y, Rgb{170, 200, 255});
        }
    return token;
}

Picture FontSheet() {
    return velmora_data::MakeFontSheet({{255, 240, 160}, {250, 170, 60}, {40, 20, 10}});
}

}  // namespace example_data
