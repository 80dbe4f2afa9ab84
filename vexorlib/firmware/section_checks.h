#pragma once
// The checks a package or firmware section must pass before it is sent to a device.

#include <cstdint>
#include <span>
#include <string_view>

namespace vexor::firmware {

enum class SectionCheck {
    kOk,
    kBadLength,        // shorter than its headers, or not the length its header gives
    kHeaderCrc,        // CRC-16 of the header's first six bytes
    kTrailerTag,       // package trailer without its tag
    kTrailerCrc,       // CRC-16 of the package trailer's last eight bytes
    kAreaLength,       // trailing item area longer than the section
    kSectionCrc,       // the whole-section CRC-16
    kNoPackageInfo,    // package information item missing or empty
    kProductMismatch,  // meant for another product, or the device named none
    kSignatureItem,    // signature item too short for r and s
    kSignature,        // signature present and not verified
};

// `deviceInfo` is the device's own package information text; `publicKey` the 65-byte point
// that signs package sections (empty: a signed section is refused).
SectionCheck CheckPackageSection(std::span<const std::uint8_t> section, std::string_view deviceInfo,
                                 std::span<const std::uint8_t> publicKey);

SectionCheck CheckFirmwareSection(std::span<const std::uint8_t> section,
                                  std::span<const std::uint8_t> publicKey);

// Two package information texts name the same product: the parts before their first comma
// (empty without one) are equal without regard to ASCII case.
bool SameProduct(std::string_view fileInfo, std::string_view deviceInfo);

}  // namespace vexor::firmware
