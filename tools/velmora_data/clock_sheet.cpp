// "iso.bmp": the clock face and its three hands on the sprite key colour, and the program
// icon made from the same drawing. Shapes are anti-aliased against black, since the program
// adds the face and hands onto the screen (black adds nothing).
#include <algorithm>
#include <cmath>

#include "velmora_data.h"

namespace velmora_data {
namespace {

// Distances here are in face units, where the face spans 150 units with its centre at 0; at sheet
// scale one unit is one pixel.
constexpr double kPi = 3.14159265358979323846;
constexpr int kFaceSide = 150;
constexpr double kFaceRadius = 74.5;
// Lengths in pixels of the hour, minute and second hands. ClockLayout uses them as the widths of
// the hand rectangles, and HandAt uses them as the hand lengths.
constexpr int kHandLength[3] = {46, 62, 68};
// Heights in pixels of the hour, minute and second hand rectangles; each hand is centred across
// its rows.
constexpr int kHandRows[3] = {9, 7, 7};

// Paint keeps colour and coverage apart: layers blend into the colour, while coverage stays the
// shape's own alpha, which PutKeyed later uses to scale the colour towards black.
struct Paint {
    Rgb colour;
    double coverage = 0;
    void Over(Rgb c, double amount) {
        // Over with amount 0 leaves the colour as it is, and amount 1 replaces it; the clamp lets
        // callers pass raw coverage times a strength.
        colour = Mix(colour, c, std::clamp(amount, 0.0, 1.0));
    }
};

// The face at a point given relative to its centre, in units of a 150-pixel face.
Paint FaceAt(double dx, double dy, double pixel) {
    const double R = kFaceRadius;
    const double r = std::hypot(dx, dy);
    auto cover = [pixel](double distance) { return Coverage(distance / pixel); };
    Paint p;
    // With pixel 1, a point at r = 74.5 gets Coverage(0) = 0.5, and a point at r = 75 gets 0, so
    // the rim is soft over one pixel.
    p.coverage = cover(r - R);
    // t runs from 0 at the centre to 1 at the rim, rising slowly at first because of the 1.5
    // power, so the dial darkens mostly near its edge.
    const double t = std::pow(std::min(r / R, 1.0), 1.5);
    p.colour = Mix(Rgb{40, 50, 88}, Rgb{14, 18, 38}, t);
    // Dot product with (-0.4, -0.8): with y pointing down, points towards the upper left get
    // positive light. The (1 - t) factor fades the highlight out towards the rim.
    const double light = std::clamp((-dx * 0.4 - dy * 0.8) / R, -1.0, 1.0);
    p.colour = Mix(p.colour, Rgb{70, 84, 130}, std::max(light, 0.0) * 0.35 * (1 - t));
    // Thin ring at 0.9 R with half-width 0.45, drawn before the ticks so the ticks lie over it.
    p.Over(Rgb{66, 84, 128}, cover(std::abs(r - 0.9 * R) - 0.45));
    for (int i = 0; i < 60; ++i) {
        // Six degrees per tick. Because sy is -cos, tick 0 points straight up and the ticks go
        // clockwise.
        const double a = i * 6 * kPi / 180;
        const double sx = std::sin(a), sy = -std::cos(a);
        // Tick 0 counts as both hour and cardinal; the cardinal test is checked first in each
        // choice below.
        const bool hour = i % 5 == 0, cardinal = i % 15 == 0;
        // All ticks end at 0.86 R. Cardinal ticks start at 0.65 R, so they are the longest, then
        // hour ticks, then minute ticks.
        const double inner = cardinal ? 0.65 * R : hour ? 0.72 * R : 0.82 * R;
        const double outer = 0.86 * R;
        const double half = cardinal ? 1.8 : hour ? 1.25 : 0.55;
        const Rgb colour = cardinal ? Rgb{255, 196, 100} : hour ? Rgb{232, 236, 250} : Rgb{128, 144, 182};
        p.Over(colour, cover(SegmentDistance(dx, dy, sx * inner, sy * inner, sx * outer, sy * outer, half)));
    }
    // Bezel: brushed metal, lit from above.
    const double bezel = cover(std::abs(r - (R - 2.4)) - 2.4);
    // v runs from 0 at the top of the face to 1 at the bottom, so the bezel shades from light
    // metal to dark.
    const double v = std::clamp((dy / R + 1) * 0.5, 0.0, 1.0);
    p.Over(Mix(Rgb{222, 228, 244}, Rgb{64, 74, 106}, v), bezel);
    // Dark line just inside the bezel, at 0.8 strength.
    p.Over(Rgb{10, 12, 24}, cover(std::abs(r - (R - 5.2)) - 0.4) * 0.8);
    // Hub under the hands.
    p.Over(Rgb{255, 200, 112}, cover(r - 4.2));
    // The small darker disc goes over the larger hub disc, so the hub reads as a ring around a
    // pin.
    p.Over(Rgb{96, 70, 34}, cover(r - 1.5));
    return p;
}

// Hand k (0 hour, 1 minute, 2 second) at distance u along it from the centre end and v
// across it, in pixels of the sheet.
Paint HandAt(int k, double u, double v, double pixel) {
    auto cover = [pixel](double distance) { return Coverage(distance / pixel); };
    Paint p;
    const double length = kHandLength[k] - 0.5;
    // The second hand is the union (the smallest distance) of a thin bar, a ring around u = 54 and
    // a disc at the pivot.
    if (k == 2) {
        const Rgb red{255, 116, 36};
        const double body = std::min({SegmentDistance(u, v, 0, 0, length, 0, 0.75),
                                      std::abs(std::hypot(u - 54, v) - 2.15) - 0.75,
                                      std::hypot(u, v) - 2.2});
        p.coverage = cover(body);
        // Colour warms towards the tip by at most 40%.
        p.colour = Mix(red, Rgb{255, 196, 120}, std::clamp(u / length, 0.0, 1.0) * 0.4);
        return p;
    }
    // Half-widths at the pivot and at the shoulder.
    const double base = k == 0 ? 3.4 : 2.4, shoulder = k == 0 ? 2.8 : 2.0;
    const double shoulderAt = k == 0 ? 30 : 48;
    // Pentagon from the pivot edge through the shoulders to the tip at (length, 0), joined with a
    // round cap of radius base at the pivot.
    const std::vector<double> outline = {0, -base, shoulderAt, -shoulder, length, 0,
                                         shoulderAt, shoulder, 0, base};
    p.coverage = cover(std::min(ConvexDistance(u, v, outline), std::hypot(u, v) - base));
    p.colour = Mix(Rgb{196, 204, 224}, Rgb{248, 250, 255}, std::clamp(u / length, 0.0, 1.0));
    const double grooveEnd = shoulderAt + 2;
    // Darker groove along the centre line, stopping 2 units past the shoulder.
    p.Over(Rgb{112, 128, 166}, cover(SegmentDistance(u, v, 6, 0, grooveEnd, 0, 0.45)) * 0.75);
    return p;
}

void PutKeyed(Picture& sheet, int x, int y, const Paint& p) {
    // Only pixels with no coverage at all become the key colour. Edge pixels are scaled towards
    // black, so the program's additive drawing never shows a key-coloured fringe.
    if (p.coverage <= 0)
        sheet.SetRaw(x, y, kKeyRed, kKeyGreen, kKeyBlue);
    else
        sheet.Set(x, y, Scale(p.colour, p.coverage));
}

}  // namespace

SheetLayout ClockLayout() {
    SheetLayout layout;
    // With kFaceSide 150, the face occupies pixels 16 to 165 on both axes.
    layout.face = {16, 16, 16 + kFaceSide - 1, 16 + kFaceSide - 1};
    const int top[3] = {24, 48, 72};
    for (int k = 0; k < 3; ++k)
        layout.hands[k] = {200, top[k], 200 + kHandLength[k] - 1, top[k] + kHandRows[k] - 1};
    return layout;
}

Picture MakeClockSheet() {
    const SheetLayout layout = ClockLayout();
    Picture sheet(640, 480, Rgb{kKeyRed, kKeyGreen, kKeyBlue});
    const Rect& f = layout.face;
    // The centre is (16 + 165 + 1) / 2 = 91, so pixel centres x + 0.5 give dx from -74.5 to 74.5,
    // symmetric about the centre.
    const double cx = (f.x1 + f.x2 + 1) * 0.5, cy = (f.y1 + f.y2 + 1) * 0.5;
    for (int y = f.y1; y <= f.y2; ++y)
        for (int x = f.x1; x <= f.x2; ++x) PutKeyed(sheet, x, y, FaceAt(x + 0.5 - cx, y + 0.5 - cy, 1));
    const char* brand = "velmora";
    // Seven advances, one per letter of brand, so the word is centred under the hub.
    const int brandWidth = 7 * GlyphAdvance();
    for (int i = 0; brand[i]; ++i)
        DrawGlyph(sheet, brand[i], int(cx) - brandWidth / 2 + i * GlyphAdvance(), int(cy) + 20,
                  Rgb{92, 108, 146});
    for (int k = 0; k < 3; ++k) {
        const Rect& h = layout.hands[k];
        // For rows 24 to 32, cv is 28.5, so v runs from -4 to 4.
        const double cv = (h.y1 + h.y2 + 1) * 0.5;
        for (int y = h.y1; y <= h.y2; ++y)
            for (int x = h.x1; x <= h.x2; ++x) PutKeyed(sheet, x, y, HandAt(k, x + 0.5 - h.x1, y + 0.5 - cv, 1));
    }
    return sheet;
}

// The face showing ten past ten, on a transparent square.
std::vector<uint8_t> MakeIconRgba(int size) {
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    // Face units per icon pixel, for example 150 / 128 = 1.171875. Passing it as pixel keeps edges
    // one icon pixel soft at every size.
    const double scale = kFaceSide / double(size);
    const double handAngle[3] = {305, 60, 210};  // degrees clockwise from 12 o'clock
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) * scale - kFaceSide * 0.5, dy = (y + 0.5) * scale - kFaceSide * 0.5;
            Paint p = FaceAt(dx, dy, scale);
            for (int k = 0; k < 3; ++k) {
                const double a = handAngle[k] * kPi / 180;
                // Rotates into the hand's frame: u runs along (sin a, -cos a), which is straight
                // up at a = 0, and v runs across it.
                const double u = dx * std::sin(a) - dy * std::cos(a);
                const double v = dx * std::cos(a) + dy * std::sin(a);
                const Paint hand = HandAt(k, u, v, scale);
                // Hands are added onto the face, as the program draws them.
                const Rgb added = {p.colour.r + hand.colour.r * hand.coverage,
                                   p.colour.g + hand.colour.g * hand.coverage,
                                   p.colour.b + hand.colour.b * hand.coverage};
                p.colour = added;
            }
            uint8_t* out = &rgba[(size_t(y) * size + x) * 4];
            const double channel[3] = {p.colour.r, p.colour.g, p.colour.b};
            // Adding a hand can push a channel past 255, so each channel is rounded and clamped.
            for (int c = 0; c < 3; ++c) out[c] = uint8_t(std::clamp(std::lround(channel[c]), 0L, 255L));
            // Alpha comes from the face's coverage alone; outside the rim the icon is transparent.
            out[3] = uint8_t(std::lround(p.coverage * 255));
        }
    }
    return rgba;
}

}  // namespace velmora_data
