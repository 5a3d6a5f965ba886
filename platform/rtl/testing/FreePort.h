// A free UDP port of the loopback address for tests that bind a socket of
// their own layer to a port they must name.
#pragma once

#include <cstdint>

namespace rtl::testing {

// A port that nothing holds at the moment of the call: the system picks it
// for a probe socket bound to port 0, which is closed again before returning.
// Ports that are bound stay out of its choice.
uint16_t FreeUdpPort();

}  // namespace rtl::testing
