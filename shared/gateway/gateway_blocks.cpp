/*
 * Reads and writes the serial-gateway settings held as CRC-checked items in a device settings
 * block. WalkItems bounds every item by the header's total and the buffer, and checks its CRC-16
 * before handing it on. LoadItem copies the recognised items into GatewayPortTable and
 * GatewaySSHRecord, and StoreItem copies them back. GatewayPortCount must be set from
 * GetGatewayPortCount before LoadGatewayPorts, which sizes the table from it. StoreGatewayPorts
 * rewrites only values and CRCs, so every item keeps its place and length.
 */
#include "shared/gateway/gateway_blocks.h"

#include <algorithm>
#include <cstring>
#include <string_view>

int GatewayDeviceFlag = 0;
int GatewayPortCount = 0;
std::unique_ptr<TTYPortRecord[]> GatewayPortTable;
GatewaySSHLogin GatewaySSHRecord{};

namespace {

// Bytes 4-5 of the header hold the block's total length; items start right after these 16 bytes.
constexpr std::size_t kHeaderSize = 16;
// The head is type, sub and a 16-bit little-endian length that counts the whole item, head and CRC
// included.
constexpr std::size_t kItemHead = 4;
// Shorter items cannot hold a head and a CRC: they end the walk.
constexpr std::size_t kSmallestItem = 6;
// A setting item's value is what lies between the head and its two count bytes and CRC.
constexpr std::size_t kSettingOverhead = 8;
constexpr std::size_t kProductTextMax = 16;

constexpr std::uint8_t kProductType = 0x0C, kProductSub = 0x00;
constexpr std::uint8_t kPortType = 0x93;
constexpr std::uint8_t kLineSub = 0x10, kNetworkSub = 0x11, kDescriptionSub = 0x12,
                       kAccessSub = 0x13;
constexpr std::uint8_t kSSHType = 0x0D, kSSHSub = 0x03;

// Sizes of one port's entry in each item. A description slot is 32 bytes, of which the record
// keeps 30.
constexpr std::size_t kLineEntry = 8, kNetworkEntry = 8, kDescriptionSlot = 32, kAccessEntry = 8;
constexpr int kAccessEntries = 4;
// Offsets in the SSH value: the port at 2-3, the user at 4-31 and the digest at 32-63.
constexpr std::size_t kSSHPortAt = 2, kSSHUserAt = 4, kSSHDigestAt = 32;

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
    // The top byte is widened before its shift, so a byte of 0x80 or more does not shift into an
    // int's sign bit.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) |
           static_cast<std::uint32_t>(p[3]) << 24;
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, static_cast<std::uint16_t>(v));
    PutLe16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// One sound item of the walk: its head in the block and the bytes of its value. Byte is const
// for the walks that only read.
template <typename Byte>
struct GatewayItem {
    Byte* head;
    std::size_t length;
    std::uint8_t type;
    std::uint8_t sub;
    Byte* value;
    std::size_t valueSize;  // length - 8, or 0 for an item of 6 or 7 bytes

    bool Is(std::uint8_t t, std::uint8_t s) const { return type == t && sub == s; }
    // How many of `count` entries of `entrySize` bytes the value holds whole.
    int EntriesHeld(std::size_t entrySize, int count) const {
        // Example: a line item of 136 bytes has 128 value bytes, which is 16 entries of 8. With a
        // 32-port table, only 16 ports are read or written.
        return static_cast<int>(
            std::min<std::size_t>(valueSize / entrySize, static_cast<std::size_t>(count)));
    }
};

// Calls visit(item) for each item from offset 16 up to the header's total, bounded by the
// buffer; visit returns false to end the walk. The walk stops at an item shorter than 6 bytes,
// one that runs past the total or the buffer, or one whose CRC is wrong.
template <typename Byte, typename Visit>
void WalkItems(std::span<Byte> block, Visit visit) {
    if (block.size() < kHeaderSize) return;
    const std::size_t total = std::min<std::size_t>(Le16(block.data() + 4), block.size());
    std::size_t at = kHeaderSize;
    // At least 6 bytes must remain for another item; a shorter tail ends the walk.
    while (at < total && total - at >= kSmallestItem) {
        Byte* head = block.data() + at;
        const std::size_t length = Le16(head + 2);
        if (length < kSmallestItem || length > total - at) return;
        // The CRC covers every byte but its own two. An item of 40 bytes is checked over bytes
        // 0-37 against the word at 38-39.
        if (GatewayCrc16(head, length - 2) != Le16(head + length - 2)) return;
        const std::size_t valueSize = length >= kSettingOverhead ? length - kSettingOverhead : 0;
        if (!visit(
                GatewayItem<Byte>{head, length, head[0], head[1], head + kItemHead, valueSize})) {
            return;
        }
        // The item's length leads to the next item. One bad item ends the walk, so no item after
        // it is visited.
        at += length;
    }
}

// Copies one item into the table or the SSH record and ignores any other item. Only the entries
// the value holds whole are filled.
void LoadItem(const GatewayItem<const std::uint8_t>& item, TTYPortRecord* table, int count) {
    const std::uint8_t* v = item.value;
    if (item.Is(kPortType, kLineSub)) {
        for (int i = 0; i < item.EntriesHeld(kLineEntry, count); ++i) {
            const std::uint8_t* e = v + kLineEntry * static_cast<std::size_t>(i);
            TTYPortRecord& port = table[i];
            port.baud = Le32(e);
            port.lineFormat = e[4];
            port.flow = e[5];
            // Bytes 6-7 of the entry are kept so StoreItem can write them back unchanged.
            std::memcpy(port.lineCarried, e + 6, 2);
        }
    } else if (item.Is(kPortType, kNetworkSub)) {
        for (int i = 0; i < item.EntriesHeld(kNetworkEntry, count); ++i) {
            const std::uint8_t* e = v + kNetworkEntry * static_cast<std::size_t>(i);
            TTYPortRecord& port = table[i];
            port.options = e[0];
            port.optionsCarried = e[1];
            port.tcpPort = Le16(e + 2);
            port.portCarried = Le16(e + 4);
            port.timeoutMinutes = Le16(e + 6);
        }
    } else if (item.Is(kPortType, kDescriptionSub)) {
        for (int i = 0; i < item.EntriesHeld(kDescriptionSlot, count); ++i) {
            std::memcpy(table[i].description, v + kDescriptionSlot * static_cast<std::size_t>(i),
                        sizeof table[i].description);
        }
    } else if (item.Is(kPortType, kAccessSub)) {
        // Only the first four ports have access entries; bytes 0, 2 and 3 of each entry are
        // neither read nor written.
        for (int j = 0; j < item.EntriesHeld(kAccessEntry, std::min(count, kAccessEntries)); ++j) {
            const std::uint8_t* e = v + kAccessEntry * static_cast<std::size_t>(j);
            table[j].aclFlag = e[1];
            std::memcpy(table[j].aclAddress, e + 4, 4);
        }
    } else if (item.Is(kSSHType, kSSHSub)) {
        GatewaySSHLogin& ssh = GatewaySSHRecord;
        // Each field is taken only when the value reaches its end: the port needs 4 value bytes,
        // the user 32 and the digest 64.
        if (item.valueSize >= kSSHUserAt) ssh.sshPort = Le16(v + kSSHPortAt);
        if (item.valueSize >= kSSHDigestAt) std::memcpy(ssh.sshUser, v + kSSHUserAt, 28);
        if (item.valueSize >= kSSHDigestAt + 32) std::memcpy(ssh.sshDigest, v + kSSHDigestAt, 32);
    }
}

// Writes the table's fields into the item; false when the item is none of the gateway's.
bool StoreItem(const GatewayItem<std::uint8_t>& item, const TTYPortRecord* table, int count) {
    std::uint8_t* v = item.value;
    if (item.Is(kPortType, kLineSub)) {
        for (int i = 0; i < item.EntriesHeld(kLineEntry, count); ++i) {
            std::uint8_t* e = v + kLineEntry * static_cast<std::size_t>(i);
            const TTYPortRecord& port = table[i];
            PutLe32(e, port.baud);
            e[4] = port.lineFormat;
            e[5] = port.flow;
            std::memcpy(e + 6, port.lineCarried, 2);
        }
    } else if (item.Is(kPortType, kNetworkSub)) {
        for (int i = 0; i < item.EntriesHeld(kNetworkEntry, count); ++i) {
            std::uint8_t* e = v + kNetworkEntry * static_cast<std::size_t>(i);
            const TTYPortRecord& port = table[i];
            e[0] = port.options;
            e[1] = port.optionsCarried;
            PutLe16(e + 2, port.tcpPort);
            PutLe16(e + 4, port.portCarried);
            PutLe16(e + 6, port.timeoutMinutes);
        }
    } else if (item.Is(kPortType, kDescriptionSub)) {
        // The last two bytes of each slot stay as the device wrote them.
        for (int i = 0; i < item.EntriesHeld(kDescriptionSlot, count); ++i) {
            std::memcpy(v + kDescriptionSlot * static_cast<std::size_t>(i), table[i].description,
                        sizeof table[i].description);
        }
    } else if (item.Is(kPortType, kAccessSub)) {
        for (int j = 0; j < item.EntriesHeld(kAccessEntry, std::min(count, kAccessEntries)); ++j) {
            std::uint8_t* e = v + kAccessEntry * static_cast<std::size_t>(j);
            e[1] = table[j].aclFlag;
            std::memcpy(e + 4, table[j].aclAddress, 4);
        }
    } else if (item.Is(kSSHType, kSSHSub)) {
        const GatewaySSHLogin& ssh = GatewaySSHRecord;
        if (item.valueSize >= kSSHUserAt) PutLe16(v + kSSHPortAt, ssh.sshPort);
        if (item.valueSize >= kSSHDigestAt) std::memcpy(v + kSSHUserAt, ssh.sshUser, 28);
        if (item.valueSize >= kSSHDigestAt + 32) std::memcpy(v + kSSHDigestAt, ssh.sshDigest, 32);
    } else {
        // Returning false leaves the item's CRC untouched.
        return false;
    }
    return true;
}

}  // namespace

std::uint16_t GatewayCrc16(const std::uint8_t* bytes, std::size_t length) {
    // Each byte is XORed into the high byte, then shifted out bit by bit, XORing the polynomial
    // whenever the top bit leaves.
    std::uint16_t crc = 0x1D0F;
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

int IsGatewayModel(const char* productName) {
    if (productName == nullptr) return 0;
    const std::string_view name(productName);
    // The match is exact and case-sensitive; a name with any suffix gives 0.
    return name == "MGX-7016" || name == "MGX-7032" ? 1 : 0;
}

int GetGatewayPortCount(std::span<const std::uint8_t> block) {
    int count = 0;
    WalkItems(block, [&count](const GatewayItem<const std::uint8_t>& item) {
        // Other items are passed over, and the first product item ends the walk whatever its name.
        if (!item.Is(kProductType, kProductSub)) return true;
        const std::size_t size = std::min(item.valueSize, kProductTextMax);
        const auto* text = reinterpret_cast<const char*>(item.value);
        // The name ends at the first NUL within 16 bytes, so "MGX-7032" padded with zeros gives
        // 32.
        const std::string_view name(text, std::find(text, text + size, '\0') - text);
        count = name == "MGX-7016" ? 16 : name == "MGX-7032" ? 32 : 0;
        return false;
    });
    return count;
}

void LoadGatewayPorts(std::span<const std::uint8_t> block) {
    // Both are reset even when the count is 0, so no value of the previous device remains.
    GatewayPortTable.reset();
    ClearGatewaySSHRecord();
    if (GatewayPortCount < 1) return;
    const int count = GatewayPortCount;
    // make_unique of an array value-initialises it, so ports and fields that no item covers stay
    // zero.
    GatewayPortTable = std::make_unique<TTYPortRecord[]>(static_cast<std::size_t>(count));
    TTYPortRecord* table = GatewayPortTable.get();
    // Every sound item is visited; a second item of the same kind overwrites the first's values.
    WalkItems(block, [table, count](const GatewayItem<const std::uint8_t>& item) {
        LoadItem(item, table, count);
        return true;
    });
}

void StoreGatewayPorts(std::span<std::uint8_t> block) {
    // Without a table, the SSH record is not written back either.
    if (!GatewayPortTable || GatewayPortCount < 1) return;
    const TTYPortRecord* table = GatewayPortTable.get();
    const int count = GatewayPortCount;
    WalkItems(block, [table, count](const GatewayItem<std::uint8_t>& item) {
        if (StoreItem(item, table, count)) {
            // The CRC is recomputed after the value changes, over the same bytes the walk checked.
            // The length is unchanged, so the walk moves on to the same next item.
            PutLe16(item.head + item.length - 2, GatewayCrc16(item.head, item.length - 2));
        }
        return true;
    });
}

void ClearGatewaySSHRecord() {
    GatewaySSHRecord = GatewaySSHLogin{};
}

void FreeGatewayPorts() {
    GatewayPortTable.reset();
    GatewayPortCount = 0;
}
