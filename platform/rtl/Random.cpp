#include "platform/rtl/Random.h"

#include "platform/rtl/DateTime.h"

namespace rtl {

uint32_t RandSeed = 0;

void Randomize() {
    // Seeded from the time of day in hundredths of a second, as the platform did,
    // mixed with the tick counter so that two calls in one tick still differ.
    int h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(Now(), h, m, s, ms);
    RandSeed = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 100 + ms / 10) ^ (GetTickCount() * 2654435761u);
}

uint32_t Random(uint32_t range) {
    // Linear congruential generator; the high bits of the product give the value.
    RandSeed = RandSeed * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(RandSeed) * range) >> 32);
}

}  // namespace rtl
