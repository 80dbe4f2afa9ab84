#pragma once
// A firmware section as a package file carries it: a 16-byte header whose CRC covers the section
// from offset 10, a patterned body, no trailing items.

#include <cstdint>
#include <vector>

#include "vexorlib/blocks/crc16.h"

namespace testfw {

// `length` is rounded up to whole 16-byte units.
inline std::vector<std::uint8_t> FirmwareSection(std::size_t length) {
    const std::size_t units = (length + 15) / 16;
    std::vector<std::uint8_t> s(units * 16);
    for (std::size_t i = 16; i < s.size(); ++i) {
        s[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    }
    s[0] = 'f';
    s[1] = 'P';
    s[2] = 's';
    s[3] = '1';
    s[4] = static_cast<std::uint8_t>(units);
    s[5] = static_cast<std::uint8_t>(units >> 8);
    s[13] = 0x01;  // the CRC starts at offset 10
    const std::uint16_t crc = vexor::Crc16(s.data() + 10, s.size() - 10);
    s[8] = static_cast<std::uint8_t>(crc);
    s[9] = static_cast<std::uint8_t>(crc >> 8);
    return s;
}

}  // namespace testfw
