#pragma once
// CRC-16 of the device's block kind (polynomial 0x1021, initial value 0x1D0F, MSB first, no
// reflection, no final XOR). Kept here until the settings-block code brings the shared one.

#include <cstdint>
#include <span>

namespace vexor::firmware {

std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

}  // namespace vexor::firmware
