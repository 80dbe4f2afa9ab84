#include <cstring>
#include <span>
#include <string>

#include "vexorlib.h"
#include "vexorlib/firmware/package_items.h"
#include "vexorlib/firmware/package_sections.h"

using vexor::firmware::SectionKind;

extern "C" {

// Needs no session: reads the first package section of the caller's file bytes.
VEXORLIB_API int GetPkgwareInfoFromFile(const uint8_t* data, int length, char* out) {
    if (out == nullptr) return 0;
    out[0] = '\0';
    if (data == nullptr || length <= 0) return 0;
    const std::span<const std::uint8_t> file(data, static_cast<std::size_t>(length));
    for (const auto& section : vexor::firmware::WalkPackageFile(file)) {
        if (section.kind != SectionKind::kPackage) continue;
        const std::string text = vexor::firmware::PackageInfoText(section.bytes);
        std::memcpy(out, text.c_str(), text.size() + 1);  // at most 63 characters
        return static_cast<int>(text.size());
    }
    return 0;
}

}  // extern "C"
