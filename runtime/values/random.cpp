// Random integers from the ISAAC generator (256 words), with the runtime's own seeding: the
// seed goes into the first mixing word of every group and the warm-up mixes are left out.
// Every draw runs a whole generation pass and hands out its first result word only.
#include <cmath>

#include "values/maths.h"
#include "values/maths_c.h"

namespace kestrel {

namespace {

constexpr uint32_t kGoldenRatio = 0x9e3779b9;
constexpr int kWords = 256;

IsaacState generator;

void Mix(uint32_t m[8]) {
    m[0] ^= m[1] << 11; m[3] += m[0]; m[1] += m[2];
    m[1] ^= m[2] >> 2;  m[4] += m[1]; m[2] += m[3];
    m[2] ^= m[3] << 8;  m[5] += m[2]; m[3] += m[4];
    m[3] ^= m[4] >> 16; m[6] += m[3]; m[4] += m[5];
    m[4] ^= m[5] << 10; m[7] += m[4]; m[5] += m[6];
    m[5] ^= m[6] >> 4;  m[0] += m[5]; m[6] += m[7];
    m[6] ^= m[7] << 8;  m[1] += m[6]; m[7] += m[0];
    m[7] ^= m[0] >> 9;  m[2] += m[7]; m[0] += m[1];
}

// The shifted accumulator that step i of a pass mixes in.
uint32_t Shifted(uint32_t a, int i) {
    switch (i & 3) {
        case 0: return a << 13;
        case 1: return a >> 6;
        case 2: return a << 2;
        default: return a >> 16;
    }
}

// Low 32 bits of limit truncated to a 64-bit integer; 0 where that conversion overflows.
uint32_t LowWordOfLimit(double limit) {
    double whole = std::trunc(limit);
    if (!(whole < 9223372036854775808.0)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole)));
}

}  // namespace

IsaacState& RandomGenerator() { return generator; }

void IsaacGenerate(IsaacState& isaac) {
    uint32_t* mem = isaac.state;
    uint32_t a = isaac.accumulator;
    uint32_t b = isaac.lastResult + ++isaac.counter;
    for (int i = 0; i < kWords; ++i) {
        uint32_t x = mem[i];
        a = (a ^ Shifted(a, i)) + mem[(i + kWords / 2) % kWords];
        uint32_t y = mem[(x >> 2) & (kWords - 1)] + a + b;
        mem[i] = y;
        b = mem[(y >> 10) & (kWords - 1)] + x;
        isaac.results[i] = b;
    }
    isaac.accumulator = a;
    isaac.lastResult = b;
}

void IsaacSeed(IsaacState& isaac, uint32_t seed) {
    isaac.accumulator = isaac.lastResult = isaac.counter = 0;
    uint32_t m[8];
    for (uint32_t& word : m) word = kGoldenRatio;
    for (int group = 0; group < kWords; group += 8) {
        m[0] += seed;
        Mix(m);
        for (int k = 0; k < 8; ++k) isaac.state[group + k] = m[k];
    }
    for (int group = 0; group < kWords; group += 8) {
        for (int k = 0; k < 8; ++k) m[k] += isaac.state[group + k];
        Mix(m);
        for (int k = 0; k < 8; ++k) isaac.state[group + k] = m[k];
    }
    IsaacGenerate(isaac);
}

uint32_t DrawRandomWord() {
    IsaacGenerate(generator);
    return generator.results[0];
}

// Re-initialises the generator from a seed.
void SeedRandom(uint32_t seed) { IsaacSeed(generator, seed); }

// A random integer in 0..trunc(limit); limits of 0 or less (and NaN) leave the generator alone.
double RandomInteger(double limit) {
    if (!(limit > 0)) return 0;
    uint32_t word = DrawRandomWord();
    // Computed in 64 bits so that a limit whose low word is 0xFFFFFFFF hands out the whole word.
    uint64_t n = uint64_t{LowWordOfLimit(limit)} + 1;
    return static_cast<double>(word % n);
}

}  // namespace kestrel
