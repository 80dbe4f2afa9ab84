// An IPv6 text typed into a setting page or read from a settings file: the parser must stay
// within the text and its 16-byte output, and what it accepts must format and parse back to the
// same address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "settings/ipv6_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The text ends flush with its own allocation, so a read past it is caught.
    const size_t units = size / 2;
    auto text = std::make_unique<char16_t[]>(units);
    std::memcpy(text.get(), data, units * 2);
    // Half the runs take the bytes as Latin-1 characters, so that short texts reach the grammar.
    auto narrow = std::make_unique<char16_t[]>(size);
    for (size_t i = 0; i < size; ++i) narrow[i] = data[i];

    for (const QStringView view : {QStringView(text.get(), static_cast<qsizetype>(units)),
                                   QStringView(narrow.get(), static_cast<qsizetype>(size))}) {
        // The output sits between guards that must stay untouched.
        uint8_t area[48];
        std::memset(area, 0xA5, sizeof area);
        uint8_t* out = area + 16;
        const bool accepted = mxbeacon::ParseIPv6Text(view, out);
        for (size_t i = 0; i < 16; ++i) {
            if (area[i] != 0xA5 || area[32 + i] != 0xA5) std::abort();
        }
        if (!accepted) {
            for (size_t i = 0; i < 16; ++i) {
                if (out[i] != 0xA5) std::abort();
            }
            continue;
        }
        uint8_t again[16];
        if (!mxbeacon::ParseIPv6Text(mxbeacon::FormatIPv6Text(out), again)) std::abort();
        if (std::memcmp(again, out, 16) != 0) std::abort();
    }
    return 0;
}
