// Numeric commands: trigonometry in degrees, roots and powers, absolute value, integer
// remainder and the rectangle overlap test.
#include "values/maths.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "values/maths_c.h"

namespace kestrel {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// True when the spans [a, a + sizeA] and [b, b + sizeB] (either direction) meet or touch.
bool SpansOverlap(double a, double sizeA, double b, double sizeB) {
    double lowA = std::min(a, a + sizeA), highA = std::max(a, a + sizeA);
    double lowB = std::min(b, b + sizeB), highB = std::max(b, b + sizeB);
    return std::max(lowA, lowB) <= std::min(highA, highB);
}

}  // namespace

// Sine of an angle in degrees.
double SinDegrees(double angle) { return std::sin(angle * kDegreesToRadians); }

// Cosine of an angle in degrees.
double CosDegrees(double angle) { return std::cos(angle * kDegreesToRadians); }

// Tangent of an angle in degrees.
double TanDegrees(double angle) { return std::tan(angle * kDegreesToRadians); }

// Angle of the vector (x, y) in degrees, -180..180.
double ArcTan2Degrees(double y, double x) { return std::atan2(y, x) * kRadiansToDegrees; }

// Inverse sine in degrees; arguments beyond -1..1 give the end of the range.
double ArcSinDegrees(double v) {
    if (v >= 1) return 90;
    if (v <= -1) return -90;
    return std::asin(v) * kRadiansToDegrees;
}

// Inverse cosine in degrees; arguments beyond -1..1 give the end of the range.
double ArcCosDegrees(double v) {
    if (v >= 1) return 0;
    if (v <= -1) return 180;
    return std::acos(v) * kRadiansToDegrees;
}

// Square root.
double SquareRoot(double v) { return std::sqrt(v); }

// Base raised to exponent.
double Power(double base, double exponent) { return std::pow(base, exponent); }

// Absolute value; -0.0 is not below zero and stays as it is.
double AbsoluteValue(double v) { return v < 0 ? -v : v; }

// Remainder of the truncated integers, with the sign of a.
double IntegerRemainder(double a, double b) {
    if (b == 0.0) return 0;
    int32_t dividend = TruncateToInt32OrMin(a);
    int32_t divisor = TruncateToInt32OrMin(b);
    if (divisor == 0 || divisor == -1) return 0;  // -1 also avoids the INT32_MIN overflow
    return dividend % divisor;
}

// 1 when the two rectangles overlap or touch on both axes.
double BoxesOverlap(double x1, double y1, double w1, double h1,
                    double x2, double y2, double w2, double h2) {
    return SpansOverlap(x1, w1, x2, w2) && SpansOverlap(y1, h1, y2, h2) ? 1.0 : 0.0;
}

}  // namespace kestrel
