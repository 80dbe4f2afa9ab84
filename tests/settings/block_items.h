#pragma once
// The items of a settings block read from the container layout alone, for tests that compare
// what a device kept with the fixture it started from.

#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

namespace mxbeacon::test {

// CRC-16 of the settings blocks (polynomial 0x1021, start 0x1D0F), as the fixture script
// computes it.
inline std::uint16_t Crc16(const char* data, qsizetype n) {
    std::uint16_t crc = 0x1D0F;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

struct Item {
    QByteArray value;  // between the four head bytes and the CRC: value, parts, part counts
    bool crcRight = false;
};
using Items = std::vector<std::pair<std::pair<int, int>, Item>>;

// A 16-byte header, then items of type, sub-type, 16-bit length (head and CRC included) and a
// closing CRC-16.
inline Items ReadItems(const QByteArray& block) {
    Items items;
    qsizetype at = 16;
    while (at + 6 <= block.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(block.constData() + at);
        const int type = p[0];
        const int sub = p[1];
        const qsizetype length = p[2] | p[3] << 8;
        if (length < 6 || at + length > block.size()) break;
        Item item;
        item.value = block.mid(at + 4, length - 6);
        const std::uint16_t stored = static_cast<std::uint16_t>(p[length - 2] | p[length - 1] << 8);
        item.crcRight = stored == Crc16(block.constData() + at, length - 2);
        items.push_back({{type, sub}, item});
        at += length;
        if (type == 0xFF && sub == 0xFF) break;
    }
    return items;
}

}  // namespace mxbeacon::test
