// Hand-built settings blocks for the tests, and the checked-in fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexorlib/blocks/crc16.h"

namespace blocktest {

using Bytes = std::vector<uint8_t>;

inline void PutLe16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// An item with the given body after its 4-byte head; L = 4 + body + 2.
inline Bytes RawItem(uint8_t type, uint8_t sub, const Bytes& body) {
    Bytes item{type, sub, 0, 0};
    item.insert(item.end(), body.begin(), body.end());
    item.resize(item.size() + 2);
    PutLe16(item, 2, static_cast<uint16_t>(item.size()));
    PutLe16(item, item.size() - 2, vexor::Crc16Bitwise(item.data(), item.size() - 2));
    return item;
}

// A setting item with description and extra counts (in 4-byte units) after its area.
inline Bytes Setting(uint8_t type, uint8_t sub, const Bytes& area, uint8_t descriptionUnits = 0,
                     uint8_t extraUnits = 0) {
    Bytes body = area;
    body.push_back(descriptionUnits);
    body.push_back(extraUnits);
    return RawItem(type, sub, body);
}

inline Bytes Text(const std::string& s, size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), s.data(), std::min(s.size(), size));
    return b;
}

inline const Bytes kTrailer = {0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 0xED, 0xBA};

inline Bytes Block(const char* magic, const std::vector<Bytes>& items, bool trailer = true,
                   const Bytes& reserved = Bytes(8, 0)) {
    Bytes b(magic, magic + 4);
    b.resize(8);
    b.insert(b.end(), reserved.begin(), reserved.end());
    for (const Bytes& item : items) b.insert(b.end(), item.begin(), item.end());
    if (trailer) b.insert(b.end(), kTrailer.begin(), kTrailer.end());
    PutLe16(b, 4, static_cast<uint16_t>(b.size()));
    PutLe16(b, 6, vexor::Crc16Bitwise(b.data(), 6));
    return b;
}

// A copy of block in a zeroed buffer of the given size (the 65536 bytes blocks are held in).
inline Bytes InBuffer(const Bytes& block, size_t size = 65536) {
    Bytes buffer(size, 0);
    std::memcpy(buffer.data(), block.data(), block.size());
    return buffer;
}

inline Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes FromHex(const std::string& hex) {
    Bytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return b;
}

}  // namespace blocktest
