/*
 * Orders dotted IPv4 texts by value: each text is packed into a 32-bit number, first field
 * highest, and the two numbers are compared.
 */
#include "shared/controls/ipv4_compare.h"

#include <cstdint>

namespace mxbeacon {
namespace {

std::uint32_t AddressOf(const char* text) {
    std::uint32_t fields[4] = {0, 0, 0, 0};
    int field = 0;
    const char* p = text ? text : "";
    while (field < 4) {
        std::uint32_t value = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits stop adding once the value passes 255, which prevents overflow, and the field
            // is then capped: "300" becomes 255.
            if (value <= 255) value = value * 10 + static_cast<std::uint32_t>(*p - '0');
            ++p;
        }
        fields[field++] = value > 255 ? 255 : value;
        while (*p != '\0' && *p != '.') ++p;  // the rest of a non-numeric field
        if (*p == '\0') break;
        ++p;
    }
    return (fields[0] << 24) | (fields[1] << 16) | (fields[2] << 8) | fields[3];
}

}  // namespace

int CompareIPv4Text(const char* a, const char* b) {
    const std::uint32_t x = AddressOf(a);
    const std::uint32_t y = AddressOf(b);
    // -1, 0 or 1, for sorting.
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace mxbeacon
