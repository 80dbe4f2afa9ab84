// Certificates shown as text, the way the Security page lists them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexor {

// The caller's buffers: texts of 8192 bytes, common names of 32.
inline constexpr std::size_t kCertTextCapacity = 8192;
inline constexpr std::size_t kCommonNameCapacity = 32;

// The whole text of a DER certificate (issuer, validity, subject, algorithms, public key and
// extensions; lines end CR LF); empty when the DER does not parse. Names are UTF-8, with
// control characters escaped.
std::string CertText(const std::uint8_t* der, std::size_t length);

// Appends CertText to the NUL-terminated text in `out`, cut so that everything fits `capacity`
// bytes with its terminator. A buffer without a terminator within capacity is left alone.
void CertToText(const std::uint8_t* der, std::size_t length, char* out,
                std::size_t capacity = kCertTextCapacity);

// The subject's common name as UTF-8, at most 31 bytes (whole characters) and a terminator. False,
// with `out` unchanged, when the DER does not parse or names no common name.
bool CertCommonName(const std::uint8_t* der, std::size_t length, char out[kCommonNameCapacity]);

}  // namespace vexor
