// The serial gateways' tables against blocks that tests/fixtures/make_blocks.py builds on its own:
// counting by the product item, loading every field, writing back byte for byte, and what a
// damaged block leaves behind.
#include "shared/gateway/gateway_blocks.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fixture(const std::string& name) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint16_t Le16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Offsets of the items of a sound block, walked here by their lengths alone.
std::vector<std::size_t> ItemOffsets(const Bytes& block) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = 16; at + 4 <= block.size() && at < Le16(block, 4);
         at += Le16(block, at + 2)) {
        offsets.push_back(at);
        if (Le16(block, at + 2) == 0) break;
    }
    return offsets;
}

std::size_t FindItem(const Bytes& block, std::uint8_t type, std::uint8_t sub) {
    for (const std::size_t at : ItemOffsets(block)) {
        if (block[at] == type && block[at + 1] == sub) return at;
    }
    ADD_FAILURE() << "no item " << int{type} << "/" << int{sub};
    return 0;
}

void ExpectItemCrcsSound(const Bytes& block) {
    for (const std::size_t at : ItemOffsets(block)) {
        const std::size_t length = Le16(block, at + 2);
        EXPECT_EQ(GatewayCrc16(&block[at], length - 2), Le16(block, at + length - 2))
            << "item at " << at;
    }
}

// A block of one item (type, sub, value) with a sound header and item CRC.
Bytes OneItemBlock(std::uint8_t type, std::uint8_t sub, const Bytes& value) {
    Bytes item{type, sub, 0, 0};
    item.insert(item.end(), value.begin(), value.end());
    const std::size_t length = item.size() + 2;
    item[2] = static_cast<std::uint8_t>(length);
    const std::uint16_t crc = GatewayCrc16(item.data(), item.size());
    item.push_back(static_cast<std::uint8_t>(crc));
    item.push_back(static_cast<std::uint8_t>(crc >> 8));
    Bytes block(16 + item.size(), 0);
    std::memcpy(block.data(), "eVnS", 4);
    std::copy(item.begin(), item.end(), block.begin() + 16);
    block[4] = static_cast<std::uint8_t>(block.size());
    const std::uint16_t headCrc = GatewayCrc16(block.data(), 6);
    block[6] = static_cast<std::uint8_t>(headCrc);
    block[7] = static_cast<std::uint8_t>(headCrc >> 8);
    return block;
}

class GatewayBlocks : public ::testing::Test {
  protected:
    void SetUp() override { FreeGatewayPorts(); }
    void TearDown() override {
        FreeGatewayPorts();
        ClearGatewaySSHRecord();
    }

    // As a connect does: count, then load when there are ports.
    void Load(const Bytes& block) {
        GatewayPortCount = GetGatewayPortCount(block);
        if (GatewayPortCount > 0) LoadGatewayPorts(block);
    }
};

TEST_F(GatewayBlocks, CrcMatchesThePublishedCheckValue) {
    const std::string digits = "123456789";
    EXPECT_EQ(GatewayCrc16(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()),
              0xE5CC);
    const std::uint8_t trailer[] = {0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00};
    EXPECT_EQ(GatewayCrc16(trailer, sizeof trailer), 0xBAED);
}

TEST_F(GatewayBlocks, ModelAndPortCountByTheExactProductName) {
    EXPECT_EQ(IsGatewayModel("MGX-7016"), 1);
    EXPECT_EQ(IsGatewayModel("MGX-7032"), 1);
    for (const char* other : {"MGX-7016X", "mgx-7016", "MGX-70", "VX-200", ""}) {
        EXPECT_EQ(IsGatewayModel(other), 0) << other;
    }
    EXPECT_EQ(IsGatewayModel(nullptr), 0);

    const struct {
        const char* file;
        int count;
    } cases[] = {
        {"envs_mgx7016.bin", 16},
        {"envs_mgx7032.bin", 32},
        {"envs_mgx7032_short.bin", 32},
        {"envs_mgx7016x.bin", 0},           // only begins with a model name
        {"envs_mgx7032_lower.bin", 0},      // other letter case
        {"envs_vx200.bin", 0},              // another model
        {"envs_mgx7016_bad_crc3.bin", 16},  // the product item comes before the damage
        {"envs_mgx7016_item3.bin", 16},
        {"envs_mgx7016_past_end.bin", 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetGatewayPortCount(Fixture(c.file)), c.count) << c.file;
    }
    EXPECT_EQ(GetGatewayPortCount({}), 0);
}

TEST_F(GatewayBlocks, ShortOrDamagedProductItemsGiveNoCount) {
    const Bytes name = {'M', 'G', 'X', '-', '7', '0', '1', '6'};
    // Value bytes of a setting item end 4 bytes before its end (count bytes and CRC): an item of
    // 6 or 7 bytes holds no text at all, and with count bytes the name counts.
    Bytes withCounts = name;
    withCounts.insert(withCounts.end(), {0, 0});
    EXPECT_EQ(GetGatewayPortCount(OneItemBlock(0x0C, 0, withCounts)), 16);
    EXPECT_EQ(GetGatewayPortCount(OneItemBlock(0x0C, 0, name)), 0) << "the last 2 bytes are counts";
    EXPECT_EQ(GetGatewayPortCount(OneItemBlock(0x0C, 0, {})), 0);
    EXPECT_EQ(GetGatewayPortCount(OneItemBlock(0x0C, 0, {'M'})), 0);

    // Item lengths below 6 end the walk: the CRC would lie before the item's own head.
    for (std::uint8_t length : {1, 3, 5}) {
        Bytes block = OneItemBlock(0x0C, 0, withCounts);
        block[18] = length;
        EXPECT_EQ(GetGatewayPortCount(block), 0) << int{length};
    }
    // A header that claims more than the buffer holds: the walk stays inside the buffer.
    Bytes block = Fixture("envs_mgx7016.bin");
    block.resize(20);
    EXPECT_EQ(GetGatewayPortCount(block), 0);
}

// Expected fields of port i as make_blocks.py writes them.
struct PortExpectation {
    int index;
    std::uint32_t baud;
    std::uint8_t lineFormat;
    std::uint8_t flow;
    std::uint16_t tcpPort;
    std::uint16_t timeout;
    const char* description;
};

// Packed fields are read by value (unary +): a reference to one would be misaligned.
void ExpectPort(const TTYPortRecord& port, const PortExpectation& e) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(+port.baud, e.baud);
    EXPECT_EQ(port.lineFormat, e.lineFormat);
    EXPECT_EQ(port.flow, e.flow);
    EXPECT_EQ(port.lineCarried[0], 0xC0 | e.index);
    EXPECT_EQ(port.lineCarried[1], 0x3C);
    EXPECT_EQ(port.options, e.index % 4);
    EXPECT_EQ(port.optionsCarried, 0x70 | (e.index & 0xF));
    EXPECT_EQ(+port.tcpPort, e.tcpPort);
    EXPECT_EQ(+port.portCarried, 0x0E00 | (0xE0 | (e.index & 0xF)));
    EXPECT_EQ(+port.timeoutMinutes, e.timeout);
    EXPECT_EQ(std::string(port.description, strnlen(port.description, 30)), e.description);
}

TEST_F(GatewayBlocks, LoadFillsEveryFieldOfEveryPort) {
    Load(Fixture("envs_mgx7016.bin"));
    ASSERT_EQ(GatewayPortCount, 16);
    ASSERT_NE(GatewayPortTable, nullptr);
    // Line format: parity << 5 | data bits << 2 | stop bits; port 3 has 1.5 stop bits.
    ExpectPort(GatewayPortTable[0], {0, 9600, 0x0C, 0x00, 4001, 0, "Port 1 line"});
    ExpectPort(GatewayPortTable[3], {3, 57600, 3 << 5 | 3 << 2 | 1, 0x00, 4004, 15, "Port 4 line"});
    ExpectPort(GatewayPortTable[5],
               {5, 230400, 0 << 5 | 2 << 2 | 2, 0x20, 4006, 25, "Port 6 line"});
    ExpectPort(GatewayPortTable[15], {15, 2400, 0 << 5 | 3 << 2, 0x00, 4016, 10, "Port 16 line"});

    const std::uint8_t addresses[4][4] = {
        {192, 168, 1, 10}, {10, 0, 0, 0}, {0, 0, 0, 0}, {172, 16, 5, 1}};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(GatewayPortTable[j].aclFlag, j == 2 ? 0 : 32);
        EXPECT_EQ(std::memcmp(GatewayPortTable[j].aclAddress, addresses[j], 4), 0);
    }
    EXPECT_EQ(GatewayPortTable[4].aclFlag, 0) << "access control has four entries";

    EXPECT_EQ(+GatewaySSHRecord.sshPort, 2222);
    EXPECT_STREQ(GatewaySSHRecord.sshUser, "gwadmin");
    const QByteArray digest =
        QCryptographicHash::hash("gateway ssh password", QCryptographicHash::Sha256);
    EXPECT_EQ(std::memcmp(GatewaySSHRecord.sshDigest, digest.constData(), 32), 0);

    Load(Fixture("envs_mgx7032.bin"));
    ASSERT_EQ(GatewayPortCount, 32);
    ExpectPort(GatewayPortTable[31], {31, 2400, 1 << 5 | 3 << 2, 0x00, 4032, 25, "Port 32 line"});

    // A 32-port name over items that hold 16: the other 16 entries stay empty.
    Load(Fixture("envs_mgx7032_short.bin"));
    ASSERT_EQ(GatewayPortCount, 32);
    ExpectPort(GatewayPortTable[15], {15, 2400, 0 << 5 | 3 << 2, 0x00, 4016, 10, "Port 16 line"});
    const TTYPortRecord empty{};
    EXPECT_EQ(std::memcmp(&GatewayPortTable[16], &empty, sizeof empty), 0);
}

TEST_F(GatewayBlocks, StoringAnUnchangedTableRewritesTheSameBytes) {
    for (const char* file :
         {"envs_mgx7016.bin", "envs_mgx7032.bin", "envs_mgx7032_short.bin", "envs_vx200.bin"}) {
        SCOPED_TRACE(file);
        const Bytes original = Fixture(file);
        Bytes block = original;
        Load(block);
        StoreGatewayPorts(block);
        EXPECT_EQ(block, original);
    }
}

TEST_F(GatewayBlocks, EditedEntriesReachTheirItemsAndNothingElse) {
    const Bytes original = Fixture("envs_mgx7016.bin");
    Load(original);
    ASSERT_EQ(GatewayPortCount, 16);
    TTYPortRecord& port7 = GatewayPortTable[7];
    port7.baud = 921600;
    port7.lineFormat = 2 << 5 | 3 << 2 | 2;
    port7.flow = 0x20;
    port7.tcpPort = 5007;
    port7.timeoutMinutes = 90;
    std::memset(port7.description, 'D', sizeof port7.description);  // all 30 bytes, no NUL
    GatewayPortTable[1].aclFlag = 0;
    std::memset(GatewayPortTable[1].aclAddress, 0, 4);
    GatewayPortTable[2].aclFlag = 32;
    const std::uint8_t address[4] = {192, 0, 2, 7};
    std::memcpy(GatewayPortTable[2].aclAddress, address, 4);
    std::strcpy(GatewaySSHRecord.sshUser, "operator");
    GatewaySSHRecord.sshPort = 22;

    Bytes block = original;
    StoreGatewayPorts(block);
    ASSERT_EQ(block.size(), original.size());
    ExpectItemCrcsSound(block);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 16),
              Bytes(original.begin(), original.begin() + 16))
        << "the header stays";

    // Only the bytes of the edited fields changed.
    const std::size_t line = FindItem(block, 0x93, 0x10) + 4 + 8 * 7;
    const std::size_t network = FindItem(block, 0x93, 0x11) + 4 + 8 * 7;
    const std::size_t names = FindItem(block, 0x93, 0x12) + 4;
    const std::size_t access = FindItem(block, 0x93, 0x13) + 4;
    const std::size_t ssh = FindItem(block, 0x0D, 0x03) + 4;
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] != original[i]) changed.push_back(i);
    }
    const auto inside = [](std::size_t at, std::size_t from, std::size_t size) {
        return at >= from && at < from + size;
    };
    const std::vector<std::size_t> items = ItemOffsets(block);
    const auto inCrc = [&](std::size_t at) {
        return std::any_of(items.begin(), items.end(), [&](std::size_t item) {
            return inside(at, item + Le16(block, item + 2) - 2, 2);
        });
    };
    for (const std::size_t at : changed) {
        const bool expected = inside(at, line, 6) || inside(at, network + 2, 2) ||
                              inside(at, network + 6, 2) || inside(at, names + 32 * 7, 30) ||
                              inside(at, access + 8, 8) || inside(at, access + 16, 8) ||
                              inside(at, ssh + 2, 30) || inCrc(at);
        EXPECT_TRUE(expected) << "byte " << at << " changed";
    }
    // Slot tails and the untouched bytes of the access and SSH entries are the device's.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(block[names + 32 * i + 30], 0xA5) << i;
        EXPECT_EQ(block[names + 32 * i + 31], i) << i;
    }
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(block[access + 8 * j], 0x10 + j);
        EXPECT_EQ(block[access + 8 * j + 2], 0x5A);
        EXPECT_EQ(block[access + 8 * j + 3], 0x5B);
    }
    EXPECT_EQ(block[ssh], 0x01);
    EXPECT_EQ(block[ssh + 1], 0x02);

    // Read back, the block gives what was edited.
    Load(block);
    EXPECT_EQ(+GatewayPortTable[7].baud, 921600u);
    EXPECT_EQ(+GatewayPortTable[7].tcpPort, 5007);
    EXPECT_EQ(std::string(GatewayPortTable[7].description, 30), std::string(30, 'D'));
    EXPECT_EQ(GatewayPortTable[2].aclFlag, 32);
    EXPECT_EQ(std::memcmp(GatewayPortTable[2].aclAddress, address, 4), 0);
    EXPECT_STREQ(GatewaySSHRecord.sshUser, "operator");
    EXPECT_EQ(+GatewaySSHRecord.sshPort, 22);
}

// The walk ends at the damaged third item (0x93/0x11): what came before it is loaded, nothing
// after it, the SSH record holds nothing of the device loaded before, and storing touches only
// the items before the damage.
TEST_F(GatewayBlocks, DamagedItemsEndTheWalk) {
    for (const char* file : {"envs_mgx7016_bad_crc3.bin", "envs_mgx7016_item3.bin"}) {
        SCOPED_TRACE(file);
        Load(Fixture("envs_mgx7032.bin"));
        ASSERT_STREQ(GatewaySSHRecord.sshUser, "gwadmin");
        const Bytes original = Fixture(file);
        Load(original);
        ASSERT_EQ(GatewayPortCount, 16);
        EXPECT_EQ(+GatewayPortTable[3].baud, 57600u) << "0x93/0x10 comes before the damage";
        EXPECT_EQ(+GatewayPortTable[3].tcpPort, 0);
        EXPECT_EQ(GatewayPortTable[3].description[0], '\0');
        EXPECT_EQ(GatewayPortTable[0].aclFlag, 0);
        const GatewaySSHLogin cleared{};
        EXPECT_EQ(std::memcmp(&GatewaySSHRecord, &cleared, sizeof cleared), 0);

        for (int i = 0; i < 16; ++i) {
            GatewayPortTable[i].baud = 1200;
            GatewayPortTable[i].tcpPort = 7000;
        }
        Bytes block = original;
        StoreGatewayPorts(block);
        const std::size_t third = ItemOffsets(Fixture("envs_mgx7016.bin"))[2];
        EXPECT_TRUE(std::equal(block.begin() + static_cast<std::ptrdiff_t>(third), block.end(),
                               original.begin() + static_cast<std::ptrdiff_t>(third)))
            << "nothing from the damaged item on";
        EXPECT_NE(block, original) << "the line item before it was written";
    }

    // A header total past the file: the walk ends with the buffer, every item loaded.
    const Bytes pastEnd = Fixture("envs_mgx7016_past_end.bin");
    Load(pastEnd);
    ASSERT_EQ(GatewayPortCount, 16);
    EXPECT_EQ(+GatewayPortTable[15].tcpPort, 4016);
    EXPECT_STREQ(GatewaySSHRecord.sshUser, "gwadmin");
    Bytes block = pastEnd;
    StoreGatewayPorts(block);
    EXPECT_EQ(block, pastEnd);
}

TEST_F(GatewayBlocks, AnotherModelHasNoTableAndItsBlockStaysUntouched) {
    Load(Fixture("envs_mgx7016.bin"));
    const Bytes vx200 = Fixture("envs_vx200.bin");
    GatewayPortCount = GetGatewayPortCount(vx200);
    LoadGatewayPorts(vx200);
    EXPECT_EQ(GatewayPortCount, 0);
    EXPECT_EQ(GatewayPortTable, nullptr);
    Bytes block = vx200;
    StoreGatewayPorts(block);
    EXPECT_EQ(block, vx200);
    const GatewaySSHLogin cleared{};
    EXPECT_EQ(std::memcmp(&GatewaySSHRecord, &cleared, sizeof cleared), 0)
        << "no other device's SSH user";
}

}  // namespace
