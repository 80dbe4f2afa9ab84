/*
 * Derives the client ID. ClientIdBytes packs MAC and MCU-ID bytes together with a CRC, and
 * ClientIdText spells those 80 bits in the 32-symbol alphabet.
 */
#include "vexorlib/identify/client_id.h"

#include "vexorlib/blocks/crc16.h"

namespace vexor {

// The array holds 32 symbols plus the string's NUL.
static_assert(sizeof(kClientIdAlphabet) == 33);

std::array<std::uint8_t, 10> ClientIdBytes(std::span<const std::uint8_t, 6> mac,
                                           std::span<const std::uint8_t, 20> mcuId) {
    std::array<std::uint8_t, 10> b{0x10,      mac[3],    mac[4],    mac[5],
                                   mcuId[11], mcuId[12], mcuId[13], mcuId[14]};
    const std::uint16_t crc = Crc16(b.data(), 8);
    b[8] = static_cast<std::uint8_t>(crc);
    b[9] = static_cast<std::uint8_t>(crc >> 8);
    return b;
}

std::string ClientIdText(std::span<const std::uint8_t, 6> mac,
                         std::span<const std::uint8_t, 20> mcuId) {
    const auto bytes = ClientIdBytes(mac, mcuId);
    std::string text;
    for (int group = 0; group < 16; ++group) {
        if (group != 0 && group % 4 == 0) text += '-';
        unsigned symbol = 0;
        for (int bit = group * 5; bit < group * 5 + 5; ++bit) {
            // Bit n is bit 7 - n%8 of byte n/8. The leading 0x10 gives a first symbol of 2, so
            // every ID starts with C.
            symbol = symbol << 1 | ((bytes[bit / 8] >> (7 - bit % 8)) & 1u);
        }
        text += kClientIdAlphabet[symbol];
    }
    return text;
}

}  // namespace vexor
