/*
 * Computes the block CRC-16 in two ways. A 256-entry table built at compile time drives the
 * byte-wise Crc16, while Crc16Bitwise shifts one bit at a time with the same polynomial and
 * initial value, so both give equal results for equal input.
 */
#include "vexorlib/blocks/crc16.h"

#include <array>

namespace vexor {
namespace {

constexpr uint16_t kPolynomial = 0x1021;

// Each entry is the register after feeding one byte through eight shifts from zero; byte 1 starts
// as 0x0100 and ends as 0x1021.
constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ kPolynomial)
                                 : static_cast<uint16_t>(crc << 1);
        }
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t length) {
    uint16_t crc = kCrc16Initial;
    for (size_t i = 0; i < length; ++i) {
        // The register's high byte XOR the next data byte picks the entry, folding eight bit steps
        // into one lookup while the low byte moves up.
        crc = static_cast<uint16_t>((crc << 8) ^ kTable[(crc >> 8) ^ data[i]]);
    }
    return crc;
}

uint16_t Crc16Bitwise(const uint8_t* data, size_t length) {
    uint16_t crc = kCrc16Initial;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ kPolynomial)
                                 : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

}  // namespace vexor
