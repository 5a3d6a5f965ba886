// Dotted texts of IPv4 addresses, as the tables, the log rows and the debug
// lines show them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/winsock/conv/AddrConv.h"

namespace engine {

// An address held in host byte order (the processor's RecvIPAddress).
inline std::string DottedAddress(int32_t hostOrderAddress) {
    return winsock::inet_ntoa({winsock::htonl(static_cast<uint32_t>(hostOrderAddress))});
}

// An address held as its four bytes in wire order (an ipaddr value).
inline std::string DottedWireAddress(uint32_t networkOrderAddress) {
    return winsock::inet_ntoa({networkOrderAddress});
}

}  // namespace engine
