/*
 * Validates package and firmware sections in a fixed order and stops at the first failure. Length
 * and the CRC-16s come first; packages then need their trailer tag, an information text and a
 * matching product. Signature items, type 0x40 with sub 5 in packages and 4 in firmware, are
 * checked last, and a section without one passes.
 */
#include "vexorlib/firmware/section_checks.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/blocks/crc16.h"
#include "vexorlib/firmware/package_items.h"
#include "vexorlib/firmware/section_signature.h"

namespace vexor::firmware {
namespace {

constexpr std::size_t kTrailerSize = 16;

std::string_view ProductName(std::string_view info) {
    const auto comma = info.find(',');
    return comma == std::string_view::npos ? std::string_view{} : info.substr(0, comma);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A signature item in the trailing area, when there is one: verified against the key.
SectionCheck CheckSignature(std::span<const std::uint8_t> section, std::size_t areaStart,
                            std::uint8_t sub, std::span<const std::uint8_t> publicKey) {
    const auto item = FindItem(section.subspan(areaStart), 0x40, sub);
    if (!item) return SectionCheck::kOk;
    if (item->length < kSignatureItemMinLength) return SectionCheck::kSignatureItem;
    return VerifySectionSignature(section, areaStart + item->offset, publicKey)
               ? SectionCheck::kOk
               : SectionCheck::kSignature;
}

}  // namespace

bool SameProduct(std::string_view fileInfo, std::string_view deviceInfo) {
    const auto a = ProductName(fileInfo);
    const auto b = ProductName(deviceInfo);
    // Sizes are compared first so std::equal never reads past b. Two infos without a comma both
    // give empty names and match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

SectionCheck CheckPackageSection(std::span<const std::uint8_t> section, std::string_view deviceInfo,
                                 std::span<const std::uint8_t> publicKey) {
    if (section.size() < kSectionHeaderSize + kTrailerSize ||
        section.size() != std::size_t{ReadU16(section, 4)} * 1024) {
        return SectionCheck::kBadLength;
    }
    const std::size_t end = section.size();
    // The header CRC covers bytes 0 to 5 and is stored at 6.
    if (Crc16(section.first(6)) != ReadU16(section, 6)) return SectionCheck::kHeaderCrc;
    if (std::memcmp(section.data() + end - 8, "qFkS", 4) != 0) return SectionCheck::kTrailerTag;
    // The trailer tag sits at end - 8, and the CRC of the six bytes from there is stored at end -
    // 2.
    if (Crc16(section.subspan(end - 8, 6)) != ReadU16(section, end - 2)) {
        return SectionCheck::kTrailerCrc;
    }
    // The byte at end - 12 counts 16-byte units of the trailing item area: 3 units make a 48-byte
    // area ending at the section's end.
    const std::size_t areaUnits = section[end - 12];
    const std::size_t areaLength = areaUnits * 16;
    // Only when an area is present must the whole-section CRC, covering everything before end -
    // 10, equal the u16 stored there.
    if (areaUnits != 0) {
        if (areaLength > end) return SectionCheck::kAreaLength;
        if (Crc16(section.first(end - 10)) != ReadU16(section, end - 10)) {
            return SectionCheck::kSectionCrc;
        }
    }
    const std::string fileInfo = PackageInfoText(section);
    if (fileInfo.empty()) return SectionCheck::kNoPackageInfo;
    if (deviceInfo.empty() || !SameProduct(fileInfo, deviceInfo)) {
        return SectionCheck::kProductMismatch;
    }
    // Only an area of two units or more is searched for a signature.
    if (areaUnits > 1) return CheckSignature(section, end - areaLength, 5, publicKey);
    return SectionCheck::kOk;
}

SectionCheck CheckFirmwareSection(std::span<const std::uint8_t> section,
                                  std::span<const std::uint8_t> publicKey) {
    if (section.size() < kSectionHeaderSize) return SectionCheck::kBadLength;
    const std::size_t bodyLength = std::size_t{ReadU16(section, 4)} * 16;
    const std::size_t areaLength = std::size_t{ReadU16(section, 10)} * 16;
    if (section.size() != bodyLength + areaLength) return SectionCheck::kBadLength;
    // The low nibble of byte 13 picks the CRC start: 10 when set, else 16. The CRC is stored at 8.
    const std::size_t crcFrom = (section[13] & 0x0F) != 0 ? 10 : 16;
    if (Crc16(section.subspan(crcFrom)) != ReadU16(section, 8)) return SectionCheck::kSectionCrc;
    // With no area, the search runs over an empty span and the section passes.
    return CheckSignature(section, section.size() - areaLength, 4, publicKey);
}

}  // namespace vexor::firmware
