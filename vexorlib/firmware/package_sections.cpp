/*
 * Splits a package file into tagged sections by reading each 16-byte header's tag and length.
 * Package sections give their length in KiB. Firmware sections give it as 16-byte units of body
 * plus area.
 */
#include "vexorlib/firmware/package_sections.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "vexorlib/firmware/package_items.h"

namespace vexor::firmware {
namespace {

constexpr std::array<const char*, 6> kFirmwareTags = {"fPs1", "fPs3", "fPs4",
                                                      "fPs5", "f4sP", "f1sP"};

bool TagIs(std::span<const std::uint8_t> header, const char* tag) {
    // Only the first four header bytes hold the tag.
    return std::memcmp(header.data(), tag, 4) == 0;
}

}  // namespace

std::vector<PackageFileSection> WalkPackageFile(std::span<const std::uint8_t> file) {
    std::vector<PackageFileSection> sections;
    std::size_t offset = 0;
    while (file.size() - offset >= kSectionHeaderSize) {
        const auto header = file.subspan(offset, kSectionHeaderSize);
        SectionKind kind;
        std::size_t length;
        if (TagIs(header, "qFkS")) {
            kind = SectionKind::kPackage;
            // The u16 at offset 4 counts KiB: a value of 3 gives 3072 bytes.
            length = std::size_t{ReadU16(header, 4)} * 1024;
        } else if (std::any_of(kFirmwareTags.begin(), kFirmwareTags.end(),
                               [&](const char* tag) { return TagIs(header, tag); })) {
            kind = SectionKind::kFirmware;
            // The units at 4 and 10 are summed: 256 and 2 give (256 + 2) * 16 = 4128 bytes.
            length = (std::size_t{ReadU16(header, 4)} + ReadU16(header, 10)) * 16;
        } else {
            break;
        }
        // A zero length would repeat the same header forever.
        if (length == 0 || length > file.size() - offset) break;
        sections.push_back({kind, offset, file.subspan(offset, length)});
        offset += length;
    }
    return sections;
}

}  // namespace vexor::firmware
