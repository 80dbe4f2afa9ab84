#pragma once
// The walk over a package file's tagged sections (all numbers little-endian).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vexor::firmware {

enum class SectionKind { kPackage, kFirmware };

struct PackageFileSection {
    SectionKind kind;
    std::size_t offset;                   // in the file
    std::span<const std::uint8_t> bytes;  // the whole section, inside the file
};

// The sections in file order. An unknown tag, a zero length or a section that runs past the end
// ends the walk; what came before it is kept.
std::vector<PackageFileSection> WalkPackageFile(std::span<const std::uint8_t> file);

}  // namespace vexor::firmware
