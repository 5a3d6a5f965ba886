// Initial P-array and S-boxes of the Blowfish cipher.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<uint32_t, 18> kBlowfishInitialP;
// Box b (0 to 3), entry i at index 256 * b + i.
extern const std::array<uint32_t, 4 * 256> kBlowfishInitialS;
