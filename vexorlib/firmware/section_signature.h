#pragma once
// ECDSA P-256 signatures of package and firmware sections.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexor::firmware {

// A signature item: 4-byte head, 12 further bytes, then r and s (32 bytes each, big-endian).
inline constexpr std::size_t kSignatureItemMinLength = 80;

// Verifies the signature item at `itemOffset` (from the section's start) with `publicKey`, a
// 65-byte uncompressed P-256 point. The digest is SHA-256 of the section from its first byte up
// to r, with bytes 8 and 9 counted as zero. The section is only read.
bool VerifySectionSignature(std::span<const std::uint8_t> section, std::size_t itemOffset,
                            std::span<const std::uint8_t> publicKey);

}  // namespace vexor::firmware
