// Package files from outside: the walk, the information text and every section check.
#include <cstddef>
#include <cstdint>
#include <span>

#include "vexorlib.h"
#include "vexorlib/firmware/package_sections.h"
#include "vexorlib/firmware/section_checks.h"

namespace {

// The P-256 base point: a valid key, so that signature items reach the verification.
constexpr std::uint8_t kKey[65] = {0x04, 0x6B, 0x17, 0xD1, 0xF2, 0xE1, 0x2C, 0x42, 0x47, 0xF8, 0xBC,
                                   0xE6, 0xE5, 0x63, 0xA4, 0x40, 0xF2, 0x77, 0x03, 0x7D, 0x81, 0x2D,
                                   0xEB, 0x33, 0xA0, 0xF4, 0xA1, 0x39, 0x45, 0xD8, 0x98, 0xC2, 0x96,
                                   0x4F, 0xE3, 0x42, 0xE2, 0xFE, 0x1A, 0x7F, 0x9B, 0x8E, 0xE7, 0xEB,
                                   0x4A, 0x7C, 0x0F, 0x9E, 0x16, 0x2B, 0xCE, 0x33, 0x57, 0x6B, 0x31,
                                   0x5E, 0xCE, 0xCB, 0xB6, 0x40, 0x68, 0x37, 0xBF, 0x51, 0xF5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexor::firmware;
    const std::span<const std::uint8_t> file(data, size);
    char info[64];
    GetPkgwareInfoFromFile(data, static_cast<int>(size), info);
    for (const auto& section : WalkPackageFile(file)) {
        if (section.kind == SectionKind::kPackage) {
            CheckPackageSection(section.bytes, "A,1", kKey);
        } else {
            CheckFirmwareSection(section.bytes, kKey);
        }
    }
    // The checks also take lengths that no walk would give them.
    CheckPackageSection(file, info, kKey);
    CheckFirmwareSection(file, kKey);
    return 0;
}
