/*
 * Computes the CRC bit by bit with no table; an empty span returns the initial value 0x1D0F.
 */
#include "vexorlib/firmware/package_crc.h"

namespace vexor::firmware {

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0x1D0F;
    for (const std::uint8_t b : bytes) {
        // Each byte enters the high half before its eight shifts.
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
    }
    return crc;
}

}  // namespace vexor::firmware
