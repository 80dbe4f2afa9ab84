// Private keys as the device's store items: RSA as its two primes, EC as its curve identifier
// and private scalar.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vexorlib/certs/openssl_types.h"

namespace vexor {

enum class CertRole { Host, Client };

// Store-item subs (type 11). Client items are the host ones plus 0x30.
inline constexpr std::uint8_t kRsaKeySub = 0x00;
inline constexpr std::uint8_t kKeySub = 0x01;  // only ever deleted
inline constexpr std::uint8_t kCertSub = 0x02;
inline constexpr std::uint8_t kCaCertSub = 0x03;
inline constexpr std::uint8_t kEcCurveSub = 0x07;
inline constexpr std::uint8_t kEcScalarSub = 0x08;
inline constexpr std::uint8_t kClientSubBase = 0x30;
inline constexpr std::uint8_t kRootCertSubBase = 64;  // + index 0 to 7
inline constexpr int kRootCertCount = 8;

constexpr std::uint8_t RoleSub(CertRole role, std::uint8_t hostSub) {
    return static_cast<std::uint8_t>(role == CertRole::Host ? hostSub : hostSub + kClientSubBase);
}

// Each RSA prime right-aligned in this many bytes: keys of at most 2048 bits.
inline constexpr std::size_t kRsaPrimeSize = 128;

struct KeyItem {
    std::uint8_t sub;
    std::vector<std::uint8_t> value;
};

// The items that store `key` for `role`: RSA gives one item of p and q; EC on prime256v1,
// secp384r1 or secp521r1 gives the curve identifier (DER) and the scalar (big-endian, a leading
// zero byte only when its top bit is set). Nothing for any other key. Callers clear the values.
std::optional<std::vector<KeyItem>> KeyItems(EVP_PKEY* key, CertRole role);

}  // namespace vexor
