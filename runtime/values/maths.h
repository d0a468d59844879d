// Maths and random numbers for game code.
//
// Every argument and result is a double. Angles are degrees throughout: the trigonometric
// commands convert on the way in, the inverse ones on the way out. Integers are taken by
// truncation toward zero. Random integers come from one ISAAC generator seeded at start-up.
#pragma once

#include <cstdint>

namespace kestrel {

double SinDegrees(double angle);                      // sine of an angle in degrees
double CosDegrees(double angle);                      // cosine of an angle in degrees
double TanDegrees(double angle);                      // tangent of an angle in degrees
double ArcTan2Degrees(double y, double x);            // angle of (x, y) in -180..180
double ArcSinDegrees(double v);                       // 90 / -90 beyond the range, never NaN
double ArcCosDegrees(double v);                       // 0 / 180 beyond the range, never NaN
double SquareRoot(double v);                          // NaN for negative v
double Power(double base, double exponent);           // base raised to exponent
double AbsoluteValue(double v);                       // negates only values below zero
double IntegerRemainder(double a, double b);          // of the truncated integers; 0 when b is 0
double BoxesOverlap(double x1, double y1, double w1, double h1,
                    double x2, double y2, double w2, double h2);  // 1 when they overlap or touch

double RandomInteger(double limit);                   // 0..trunc(limit); 0 for limit <= 0
void SeedRandom(uint32_t seed);                       // re-initialises the generator

}  // namespace kestrel
