// Run-time library: the pseudo-random generator.
#pragma once

#include <cstdint>

namespace rtl {

// The generator's seed; Randomize sets it from the clock.
extern uint32_t RandSeed;
void Randomize();
// A number from 0 to range-1 (0 when range is 0).
uint32_t Random(uint32_t range);

}  // namespace rtl
