#pragma once
// The checks of a static IPv4 address. Addresses and masks are 32-bit values with the first
// octet in the highest byte, as an IP-address control reports them.

#include <cstdint>

namespace mxbeacon {

// Between 1 and 31 leading one bits and nothing but zeros after them.
bool IsValidSubnetMask(std::uint32_t mask);

// Not 0.x.x.x, multicast, reserved or loopback; with a mask other than 0 also not on a network
// of all zeros or all ones, and neither the network nor the broadcast address.
bool IsValidHostAddress(std::uint32_t mask, std::uint32_t address);

}  // namespace mxbeacon
