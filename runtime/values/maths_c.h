// Internals of the maths commands: the random generator's state.
#pragma once

#include <cstdint>

#include "base/numbers_c.h"

namespace kestrel {

// ISAAC with 256 words of state.
struct IsaacState {
    uint32_t state[256];   // internal memory
    uint32_t results[256]; // result words of the last generation pass
    uint32_t accumulator;  // a
    uint32_t lastResult;   // b
    uint32_t counter;      // c
};

IsaacState& RandomGenerator();          // the process-wide generator
void IsaacGenerate(IsaacState& isaac);  // one standard generation pass filling results
void IsaacSeed(IsaacState& isaac, uint32_t seed);  // the runtime's own seeding
uint32_t DrawRandomWord();              // one generation pass, then the first result word

}  // namespace kestrel
