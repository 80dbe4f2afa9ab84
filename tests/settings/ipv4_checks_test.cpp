/*
 * Checks the IPv4 mask and host checks against fixed tables, with each address built as a 32-bit
 * number whose first octet sits in the top byte. A mask passes only when its one bits run unbroken
 * from the top bit and it is neither zero nor all ones. A host address is judged against the mask
 * it is given.
 */
#include <gtest/gtest.h>

#include "settings/ipv4_checks.h"

namespace mxbeacon {
namespace {

// Ip(192, 168, 1, 1) gives 0xC0A80101; the octets are unsigned, so 255 << 24 stays within 32 bits.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(IsValidSubnetMask, Table) {
    struct Case {
        std::uint32_t mask;
        bool valid;
    };
    const Case cases[] = {
        {Ip(255, 255, 255, 0), true},   {Ip(128, 0, 0, 0), true},
        {Ip(255, 255, 255, 254), true}, {Ip(255, 255, 252, 0), true},
        {Ip(0, 0, 0, 0), false},        {Ip(255, 255, 255, 255), false},
        {Ip(255, 0, 255, 0), false},    {Ip(0, 255, 255, 255), false},
        {Ip(255, 255, 255, 1), false},  {Ip(127, 255, 255, 255), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidSubnetMask(c.mask), c.valid) << std::hex << c.mask;
}

TEST(IsValidHostAddress, Table) {
    struct Case {
        std::uint32_t mask;
        std::uint32_t address;
        bool valid;
    };
    // A /24 mask leaves 8 host bits: .0 is the network address and .255 the broadcast address.
    const std::uint32_t c24 = Ip(255, 255, 255, 0);
    const std::uint32_t c31 = Ip(255, 255, 255, 254);
    // Whatever the mask, 127, 0, 224 and 240 as the first octet are refused, while 223 is
    // accepted.
    const Case cases[] = {
        {c24, Ip(192, 168, 1, 1), true},
        {c24, Ip(192, 168, 1, 0), false},    // network address
        {c24, Ip(192, 168, 1, 255), false},  // broadcast address
        {c24, Ip(127, 0, 0, 1), false},
        {c24, Ip(0, 1, 2, 3), false},
        {c24, Ip(224, 0, 0, 1), false},
        {c24, Ip(240, 1, 1, 1), false},
        {c24, Ip(223, 255, 254, 1), true},
        {Ip(128, 0, 0, 0), Ip(128, 0, 0, 1), false},  // network bits all ones
        {Ip(128, 0, 0, 0), Ip(1, 0, 0, 1), false},    // network part zero
        {Ip(255, 0, 0, 0), Ip(10, 0, 0, 1), true},
        {0, Ip(10, 0, 0, 1), true},  // no mask: only the first octet is checked
        {0, Ip(127, 0, 0, 1), false},
        // A two-address network has no room for a host: both are network or broadcast.
        {c31, Ip(192, 168, 1, 2), false},
        {c31, Ip(192, 168, 1, 3), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidHostAddress(c.mask, c.address), c.valid)
            << std::hex << c.mask << ' ' << c.address;
    }
}

}  // namespace
}  // namespace mxbeacon
