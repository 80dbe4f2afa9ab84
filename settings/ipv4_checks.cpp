/*
 * Checks a static IPv4 subnet mask and host address.
 */
#include "settings/ipv4_checks.h"

#include <bit>

namespace mxbeacon {

bool IsValidSubnetMask(std::uint32_t mask) {
    // The count is checked before the shift, so a 32-bit shift never happens; 0xFFFFFF00 has 24
    // ones and shifts to 0.
    const int ones = std::countl_one(mask);
    return ones >= 1 && ones <= 31 && static_cast<std::uint32_t>(mask << ones) == 0;
}

bool IsValidHostAddress(std::uint32_t mask, std::uint32_t address) {
    const std::uint32_t first = address >> 24;
    if (first == 0 || first >= 224 || first == 127) return false;
    if (mask == 0) return true;
    const std::uint32_t network = address & mask;
    const std::uint32_t host = address & ~mask;
    return network != 0 && network != mask && host != 0 && host != ~mask;
}

}  // namespace mxbeacon
