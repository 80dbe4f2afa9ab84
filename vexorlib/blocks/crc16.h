// CRC-16 of every settings item and block header: polynomial 0x1021, initial value 0x1D0F,
// most significant bit first, no reflection, no final XOR ("123456789" gives 0xE5CC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexor {

inline constexpr uint16_t kCrc16Initial = 0x1D0F;

uint16_t Crc16(const uint8_t* data, size_t length);
inline uint16_t Crc16(std::span<const uint8_t> bytes) { return Crc16(bytes.data(), bytes.size()); }

// The bit-at-a-time definition; kept as the reference the table is checked against.
uint16_t Crc16Bitwise(const uint8_t* data, size_t length);

}  // namespace vexor
