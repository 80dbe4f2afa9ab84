/*
 * Parses the two public keys compiled in as hex macros, once, into byte vectors; a macro that is
 * not exactly 130 hex digits leaves its key empty.
 */
#include "vexorlib/firmware/signing_keys.h"

#include <cstring>

#include "vexorlib/crypto/hex_pairs.h"

#ifndef VEXOR_FIRMWARE_SIGNING_KEY
#define VEXOR_FIRMWARE_SIGNING_KEY ""
#endif
#ifndef VEXOR_PACKAGE_SIGNING_KEY
#define VEXOR_PACKAGE_SIGNING_KEY ""
#endif

namespace vexor::firmware {

std::vector<std::uint8_t> ParsePointHex(const char* hex) {
    constexpr std::size_t kPointSize = 65;
    if (hex == nullptr || std::strlen(hex) != 2 * kPointSize) return {};
    std::vector<std::uint8_t> point(kPointSize);
    for (std::size_t i = 0; i < kPointSize; ++i) {
        // Digit 2i is the high nibble of byte i, so digit values 1 and 2 make 0x12; a negative
        // HexDigit result rejects the whole key.
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return {};
        point[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return point;
}

const SigningKeys& BuiltInSigningKeys() {
    static const SigningKeys keys{ParsePointHex(VEXOR_FIRMWARE_SIGNING_KEY),
                                  ParsePointHex(VEXOR_PACKAGE_SIGNING_KEY)};
    return keys;
}

}  // namespace vexor::firmware
