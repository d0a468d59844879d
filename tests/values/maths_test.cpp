// Maths commands at their exact points and the random generator against a reference ISAAC.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kestrel.h"
#include "values/maths_c.h"

namespace kestrel {
namespace {

TEST(DegreeFunctions, ExactPoints) {
    // At whole multiples of 90 degrees, sine and cosine must be exact. At 30 and 45 degrees only a
    // 1e-15 error is allowed.
    EXPECT_EQ(SinDegrees(90), 1.0);
    EXPECT_EQ(SinDegrees(0), 0.0);
    EXPECT_EQ(CosDegrees(180), -1.0);
    EXPECT_EQ(CosDegrees(0), 1.0);
    EXPECT_NEAR(TanDegrees(45), 1.0, 1e-15);
    EXPECT_NEAR(SinDegrees(30), 0.5, 1e-15);
    // The first argument plays the part of y and the second of x: (1, 0) is 90 and (0, -1) is 180.
    EXPECT_EQ(ArcTan2Degrees(1, 0), 90.0);
    EXPECT_EQ(ArcTan2Degrees(0, -1), 180.0);
    EXPECT_EQ(ArcTan2Degrees(-1, 0), -90.0);
    EXPECT_NEAR(ArcTan2Degrees(1, 1), 45.0, 1e-13);
}

TEST(DegreeFunctions, InverseFunctionsClampOutsideTheirRange) {
    struct Case { double v, asinDeg, acosDeg; };
    // Inputs beyond [-1, 1], infinity included, are clamped to the nearest end, so 1.5 gives 90
    // and 0 degrees.
    const Case cases[] = {
        {1.5, 90, 0}, {1, 90, 0}, {-1, -90, 180}, {-3, -90, 180},
        {std::numeric_limits<double>::infinity(), 90, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArcSinDegrees(c.v), c.asinDeg) << c.v;
        EXPECT_EQ(ArcCosDegrees(c.v), c.acosDeg) << c.v;
    }
    EXPECT_NEAR(ArcSinDegrees(0.5), 30.0, 1e-12);
    EXPECT_NEAR(ArcCosDegrees(0.5), 60.0, 1e-12);
    EXPECT_EQ(ArcCosDegrees(0), 90.0);
}

TEST(Maths, RootsPowersAndAbsoluteValue) {
    EXPECT_EQ(SquareRoot(16), 4.0);
    EXPECT_TRUE(std::isnan(SquareRoot(-1)));
    EXPECT_EQ(Power(2, 10), 1024.0);
    EXPECT_EQ(Power(9, 0.5), 3.0);
    EXPECT_EQ(AbsoluteValue(-2.5), 2.5);
    EXPECT_EQ(AbsoluteValue(3), 3.0);
    // The sign of -0.0 survives: the result compares equal to 0 but still has its sign bit set.
    double negativeZero = AbsoluteValue(-0.0);
    EXPECT_EQ(negativeZero, 0.0);
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(Maths, IntegerRemainder) {
    struct Case { double a, b, expected; };
    const Case cases[] = {
        {7.9, 3, 1}, {-7, 3, -1}, {7, -3, 1}, {5, 0, 0}, {5, 0.5, 0},
        {-2147483648.0, -1, 0},                 // INT32_MIN % -1 must not trap
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntegerRemainder(c.a, c.b), c.expected) << c.a << " % " << c.b;
    }
}

TEST(Maths, TruncationToInt32) {
    // Truncation goes toward zero. NaN and anything outside the int32 range give INT32_MIN, while
    // -2147483648.9 truncates to INT32_MIN itself.
    EXPECT_EQ(TruncateToInt32OrMin(2.9), 2);
    EXPECT_EQ(TruncateToInt32OrMin(-2.9), -2);
    EXPECT_EQ(TruncateToInt32OrMin(2147483647.9), 2147483647);
    EXPECT_EQ(TruncateToInt32OrMin(-2147483648.9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(TruncateToInt32OrMin(2147483648.0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(TruncateToInt32OrMin(std::nan("")), std::numeric_limits<int32_t>::min());
}

TEST(Maths, BoxesOverlap) {
    struct Case { double box[8]; double expected; };
    const Case cases[] = {
        {{0, 0, 10, 10, 10, 0, 5, 5}, 1},        // right edge touches left edge
        {{0, 0, 10, 10, 0, 10, 5, 5}, 1},        // bottom edge touches top edge
        {{0, 0, 10, 10, 10, 10, 5, 5}, 1},       // corners touch
        {{0, 0, 10, 10, 10.5, 0, 5, 5}, 0},
        {{0, 0, 10, 10, 0, -5.5, 5, 5}, 0},
        {{10, 10, -10, -10, 5, 5, 1, 1}, 1},     // negative sizes span backwards
        {{2, 2, 1, 1, 0, 0, 10, 10}, 1},         // one inside the other
        {{0, 0, 0, 0, 0, 0, 0, 0}, 1},           // two points at the same place
        {{0, 0, 10, 10, 20, 0, -9, 5}, 0},       // the backwards box ends at 11
    };
    for (const Case& c : cases) {
        const double* b = c.box;
        EXPECT_EQ(BoxesOverlap(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]), c.expected)
            << b[0] << "," << b[1] << "," << b[2] << "," << b[3] << " / "
            << b[4] << "," << b[5] << "," << b[6] << "," << b[7];
        // Swapping the two boxes must not change the answer.
        EXPECT_EQ(BoxesOverlap(b[4], b[5], b[6], b[7], b[0], b[1], b[2], b[3]), c.expected);
    }
}

// A straightforward ISAAC written the way the generator is usually published, with the
// runtime's seeding (seed into the first word of every group, no warm-up mixes).
struct ReferenceIsaac {
    // randrsl holds the 256 results and randmem the 256 state words. randa, randb and randc are
    // the accumulator, the last result and the counter that the test compares with IsaacState.
    uint32_t randrsl[256], randmem[256], randa, randb, randc;

// Mixes eight words together with alternating shifts, xors and additions.
#define REF_MIX(a, b, c, d, e, f, g, h)  \
    {                                    \
        a ^= b << 11; d += a; b += c;    \
        b ^= c >> 2;  e += b; c += d;    \
        c ^= d << 8;  f += c; d += e;    \
        d ^= e >> 16; g += d; e += f;    \
        e ^= f << 10; h += e; f += g;    \
        f ^= g >> 4;  a += f; g += h;    \
        g ^= h << 8;  b += g; h += a;    \
        h ^= a >> 9;  c += h; a += b;    \
    }
// Masking x with 255 << 2 keeps a word-aligned byte offset, so bits 2 to 9 of x pick one of the
// 256 state words.
#define REF_IND(mm, x) (*(uint32_t*)((uint8_t*)(mm) + ((x) & (255 << 2))))
// One generation step: a is mixed and added to the paired word m2. The new state word is an
// indirect lookup plus a and b, and the result is another lookup on y >> 8 plus the old word.
#define REF_STEP(mix, a, b, mm, m, m2, r, x)            \
    {                                                   \
        x = *m;                                         \
        a = (a ^ (mix)) + *(m2++);                      \
        *(m++) = y = REF_IND(mm, x) + a + b;            \
        *(r++) = b = REF_IND(mm, y >> 8) + x;           \
    }

    void Isaac() {
        uint32_t a, b, x, y, *m, *m2, *r, *mend;
        uint32_t* mm = randmem;
        r = randrsl;
        a = randa;
        // The counter goes up once per block, before it is used.
        b = randb + (++randc);
        // The first pass pairs each word of the first half with a word of the second half.
        for (m = mm, mend = m2 = m + 128; m < mend;) {
            REF_STEP(a << 13, a, b, mm, m, m2, r, x);
            REF_STEP(a >> 6, a, b, mm, m, m2, r, x);
            REF_STEP(a << 2, a, b, mm, m, m2, r, x);
            REF_STEP(a >> 16, a, b, mm, m, m2, r, x);
        }
        // The second pass carries on with m in the second half and pairs it with the first half.
        for (m2 = mm; m2 < mend;) {
            REF_STEP(a << 13, a, b, mm, m, m2, r, x);
            REF_STEP(a >> 6, a, b, mm, m, m2, r, x);
            REF_STEP(a << 2, a, b, mm, m, m2, r, x);
            REF_STEP(a >> 16, a, b, mm, m, m2, r, x);
        }
        randb = b;
        randa = a;
    }

    void Init(uint32_t seed) {
        uint32_t a, b, c, d, e, f, g, h;
        uint32_t* m = randmem;
        randa = randb = randc = 0;
        a = b = c = d = e = f = g = h = 0x9e3779b9;
        // The seed is added to a before each group of eight is mixed, so it builds up from group
        // to group.
        for (int i = 0; i < 256; i += 8) {
            a += seed;
            REF_MIX(a, b, c, d, e, f, g, h);
            m[i] = a; m[i + 1] = b; m[i + 2] = c; m[i + 3] = d;
            m[i + 4] = e; m[i + 5] = f; m[i + 6] = g; m[i + 7] = h;
        }
        // A second pass folds the words from the first pass back in before a single block is
        // generated.
        for (int i = 0; i < 256; i += 8) {
            a += m[i]; b += m[i + 1]; c += m[i + 2]; d += m[i + 3];
            e += m[i + 4]; f += m[i + 5]; g += m[i + 6]; h += m[i + 7];
            REF_MIX(a, b, c, d, e, f, g, h);
            m[i] = a; m[i + 1] = b; m[i + 2] = c; m[i + 3] = d;
            m[i + 4] = e; m[i + 5] = f; m[i + 6] = g; m[i + 7] = h;
        }
        Isaac();
    }
#undef REF_MIX
#undef REF_IND
#undef REF_STEP
};

TEST(Random, SeedingAndGenerationMatchTheReference) {
    for (uint32_t seed : {0u, 1u, 12345u, 0xDEADBEEFu}) {
        ReferenceIsaac reference;
        reference.Init(seed);
        SeedRandom(seed);
        const IsaacState& ours = RandomGenerator();
        // Right after seeding, both the state words and the first block of results must match byte
        // for byte.
        ASSERT_EQ(0, std::memcmp(ours.state, reference.randmem, sizeof ours.state)) << seed;
        ASSERT_EQ(0, std::memcmp(ours.results, reference.randrsl, sizeof ours.results)) << seed;
        for (int draw = 0; draw < 50; ++draw) {
            reference.Isaac();
            // Each draw makes a whole new block and returns its first word.
            ASSERT_EQ(DrawRandomWord(), reference.randrsl[0]) << "seed " << seed << " draw " << draw;
        }
        EXPECT_EQ(0, std::memcmp(ours.results, reference.randrsl, sizeof ours.results));
        EXPECT_EQ(ours.accumulator, reference.randa);
        EXPECT_EQ(ours.lastResult, reference.randb);
        EXPECT_EQ(ours.counter, reference.randc);
    }
}

TEST(Random, RandomIntegerIsTheFirstWordModuloTheRange) {
    ReferenceIsaac reference;
    reference.Init(777);
    SeedRandom(777);
    const double limits[] = {1, 6.5, 100, 4294967294.0, 4294967296.0 + 9, 1e30};
    // RandomInteger takes the first word of a new block modulo the truncated limit plus 1: 6.5
    // gives 6 + 1 = 7, and 4294967294 gives 4294967295. For 2^32 + 9 only the low 32 bits count,
    // so the range is 9 + 1 = 10. 1e30 leaves a low word of 0, a range of 1 and a result of 0.
    for (double limit : limits) {
        reference.Isaac();
        uint64_t range = 0;
        if (limit == 4294967294.0) range = 4294967295u;
        else if (limit == 4294967296.0 + 9) range = 10;       // only the low 32 bits count
        else if (limit == 1e30) range = 1;                    // beyond 64 bits: low word 0
        else range = static_cast<uint64_t>(limit) + 1;
        EXPECT_EQ(RandomInteger(limit), static_cast<double>(reference.randrsl[0] % range)) << limit;
    }
}

TEST(Random, LimitsOfZeroOrLessDoNotAdvanceTheGenerator) {
    SeedRandom(42);
    uint32_t counter = RandomGenerator().counter;
    // Limits of zero or less, and NaN, return 0 without making a block. 0.9 truncates to 0, yet it
    // still makes a block and returns 0.
    EXPECT_EQ(RandomInteger(0), 0.0);
    EXPECT_EQ(RandomInteger(-3), 0.0);
    EXPECT_EQ(RandomInteger(std::nan("")), 0.0);
    EXPECT_EQ(RandomGenerator().counter, counter);
    EXPECT_EQ(RandomInteger(0.9), 0.0);
    EXPECT_EQ(RandomGenerator().counter, counter + 1);
}

TEST(Random, SameSeedSameSequenceAndResultsStayInRange) {
    double first[200], second[200];
    SeedRandom(2026);
    for (double& v : first) v = RandomInteger(6);
    SeedRandom(2026);
    for (double& v : second) v = RandomInteger(6);
    bool seen[7] = {};
    // Every result must be a whole number from 0 to 6, and in 200 draws each of the seven values
    // has to appear.
    for (int k = 0; k < 200; ++k) {
        EXPECT_EQ(first[k], second[k]) << k;
        ASSERT_GE(first[k], 0);
        ASSERT_LE(first[k], 6);
        ASSERT_EQ(first[k], std::trunc(first[k]));
        seen[static_cast<int>(first[k])] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    SeedRandom(2027);
    int same = 0;
    for (double v : first) same += RandomInteger(6) == v;
    // A different seed should match the first sequence in fewer than half of the 200 draws.
    EXPECT_LT(same, 100);
}

TEST(Random, LimitWithAllLowBitsSetHandsOutWholeWords) {
    SeedRandom(5);
    // Running the generator on a copy gives the next block without disturbing the real state. A
    // limit of 2^32 - 1 makes the range 2^32, so the whole first word comes back.
    IsaacState copy = RandomGenerator();
    IsaacGenerate(copy);
    EXPECT_EQ(RandomInteger(4294967295.0), static_cast<double>(copy.results[0]));
}

}  // namespace
}  // namespace kestrel
