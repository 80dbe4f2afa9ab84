#pragma once
// The public keys this build trusts for signed sections, fixed when the library is built.

#include <cstdint>
#include <vector>

namespace vexor::firmware {

struct SigningKeys {
    std::vector<std::uint8_t> firmware;  // 65-byte uncompressed P-256 point, or empty
    std::vector<std::uint8_t> package;
};

const SigningKeys& BuiltInSigningKeys();

// 130 hexadecimal digits to a 65-byte point; anything else gives an empty key.
std::vector<std::uint8_t> ParsePointHex(const char* hex);

}  // namespace vexor::firmware
