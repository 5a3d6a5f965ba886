// The one-time values of the oathtool program, an independent RFC 4226 (HOTP)
// implementation, to check the token code against.
#pragma once

#include <cstdint>
#include <string>

namespace radtest {

// The value oathtool gives for a hexadecimal key and a count, or "" when
// oathtool is missing.
std::string Oathtool(const std::string& hexKey, uint64_t counter, int digits = 8);
bool HaveOathtool();

}  // namespace radtest
