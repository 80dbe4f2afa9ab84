// Decode and encode of the device settings block.
#include "vexorlib/blocks/envs_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tests/blocks/block_builder.h"
#include "vexorlib.h"

namespace {

using blocktest::Block;
using blocktest::Bytes;
using blocktest::FromHex;
using blocktest::Setting;
using blocktest::Text;

// Views a record as raw bytes, so fields can be compared at their offsetof positions regardless of
// type.
const uint8_t* Raw(const ENVSInfo& r) {
    return reinterpret_cast<const uint8_t*>(&r);
}

// Given to EncodeEnvs as its key callback. It ignores both strings and fills all 32 output bytes
// with 0x99, so tests that don't look at the key need no real derivation.
void FillPsk(const char*, const char*, uint8_t out[32]) {
    std::memset(out, 0x99, 32);
}

// Counts up from first and wraps at 256. For example, Pattern(3, 0x21) is 21 22 23. Each byte
// differs from its neighbours, so a shifted or truncated copy shows up.
Bytes Pattern(size_t n, uint8_t first) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}

TEST(EnvsCodec, DecodesTheFixture) {
    Bytes block = blocktest::Fixture("envs_vx200.bin");
    ENVSInfo r;
    ASSERT_EQ(DecodeENVS(block.data(), &r), ENVS_OK);
    EXPECT_STREQ(r.device, "VX-200");
    EXPECT_STREQ(r.comment, "Lab bench unit");
    EXPECT_STREQ(r.ssid, "vexor-lab");
    EXPECT_STREQ(r.wlanKey, "correct horse battery");
    EXPECT_STREQ(r.eapId, "eap-user");
    EXPECT_STREQ(r.eapPassword, "eap-secret");
    EXPECT_EQ(Bytes(r.ipv6Address, r.ipv6Address + 16),
              FromHex("fe800000000000000211223344556677"));
    EXPECT_EQ(r.ipv6Prefix, 64);
    // The IPv4 address is compared with memcmp against the bytes in stored order, not as an
    // integer. This keeps the check independent of host byte order.
    const uint8_t address[4] = {0xC0, 0xA8, 0x00, 0x0A};  // 192.168.0.10, as stored
    EXPECT_EQ(std::memcmp(&r.ipv4Address, address, 4), 0);
    // flags and wlan are decoded as whole 32-bit words and compared bit for bit against the
    // fixture.
    EXPECT_EQ(r.flags,
              (1u << 0) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 11) | (1u << 12) | (2u << 29));
    EXPECT_EQ(r.wlan, 1u | (6u << 10));
}

TEST(EnvsCodec, DecodeThenEncodeOfAnUntouchedBlockIsByteIdentical) {
    // The fixture's 9/9 was derived by an independent PBKDF2, so this also checks the key.
    for (const char* name : {"envs_vx200.bin", "envs_vx200_export.bin", "envs_gw410.bin"}) {
        // Decoding and then re-encoding with no edits must reproduce every byte, including each
        // item CRC and the header CRC.
        Bytes block = blocktest::Fixture(name);
        Bytes original = block;
        ENVSInfo r;
        ASSERT_EQ(DecodeENVS(block.data(), &r), ENVS_OK) << name;
        ASSERT_EQ(EncodeENVS(block.data(), &r), ENVS_OK) << name;
        EXPECT_EQ(block, original) << name;
    }
}

TEST(EnvsCodec, HeaderOnlyBlockDecodesToZero) {
    // With no items and no trailer, the block is just its 16-byte header.
    Bytes block = Block("eVnS", {}, false);
    ASSERT_EQ(block.size(), 16u);
    ENVSInfo r;
    // The 0x55 fill would show any field that DecodeENVS leaves unset. All 284 bytes must come
    // back zero.
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(DecodeENVS(block.data(), &r), ENVS_OK);
    EXPECT_TRUE(std::all_of(Raw(r), Raw(r) + sizeof r, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(EncodeENVS(block.data(), &r), ENVS_OK);
}

// type and sub select the block item. offset and width locate the record field that the item's
// value is read into and written from.
struct FieldCase {
    const char* name;
    uint8_t type, sub;
    size_t offset, width;
};

// The comment field is 33 bytes wide. The last entry is 8 bytes wide because it spans both the
// flags word and the wlan word that follows it.
const FieldCase kFieldCases[] = {
    {"product", 12, 0, offsetof(ENVSInfo, device), 16},
    {"comment", 7, 0, offsetof(ENVSInfo, comment), 33},
    {"ssid", 9, 1, offsetof(ENVSInfo, ssid), 32},
    {"wlan key", 9, 8, offsetof(ENVSInfo, wlanKey), 64},
    {"802.1X id", 8, 4, offsetof(ENVSInfo, eapId), 32},
    {"802.1X password", 8, 5, offsetof(ENVSInfo, eapPassword), 32},
    {"ipv6 address", 4, 0, offsetof(ENVSInfo, ipv6Address), 16},
    {"ipv6 gateway", 4, 2, offsetof(ENVSInfo, ipv6Gateway), 16},
    {"ipv6 dns", 4, 3, offsetof(ENVSInfo, ipv6Dns), 16},
    {"ipv4 address", 3, 0, offsetof(ENVSInfo, ipv4Address), 4},
    {"ipv4 subnet", 3, 1, offsetof(ENVSInfo, ipv4Subnet), 4},
    {"ipv4 gateway", 3, 2, offsetof(ENVSInfo, ipv4Gateway), 4},
    {"ipv4 dns", 3, 3, offsetof(ENVSInfo, ipv4Dns), 4},
    {"flag and wlan words", 13, 1, offsetof(ENVSInfo, flags), 8},
};

// Value sizes below, equal to and above each field's width: min(n, width) bytes move, and
// neither the record nor the item is touched beyond that.
TEST(EnvsCodec, ValueSizesAroundEachFieldWidth) {
    for (const FieldCase& f : kFieldCases) {
        // For ssid (width 32), n takes the values 16, 31, 32, 33 and 41, and copied becomes 16,
        // 31, 32, 32 and 32.
        for (size_t n : {f.width / 2, f.width - 1, f.width, f.width + 1, f.width + 9}) {
            SCOPED_TRACE(std::string(f.name) + " n=" + std::to_string(n));
            size_t copied = std::min(n, f.width);
            Bytes value = Pattern(n, 0x21);
            // Each block holds exactly one item with this value, followed by two zero count bytes.
            Bytes block = Block("eVnS", {Setting(f.type, f.sub, value)});

            ENVSInfo r;
            ASSERT_EQ(vexor::DecodeEnvs(block.data(), block.size(), &r), ENVS_OK);
            EXPECT_EQ(Bytes(Raw(r) + f.offset, Raw(r) + f.offset + copied),
                      Bytes(value.begin(), value.begin() + static_cast<long>(copied)));
            // When the item's value is shorter than the field, the rest of the field up to its
            // width must be zero.
            EXPECT_TRUE(std::all_of(Raw(r) + f.offset + copied, Raw(r) + f.offset + f.width,
                                    [](uint8_t b) { return b == 0; }));

            ENVSInfo in;
            std::memset(&in, 0, sizeof in);
            // The record carries a different pattern (starting at 0xA0), so bytes that Encode
            // writes can be told apart from the item's old value.
            Bytes fresh = Pattern(f.width, 0xA0);
            std::memcpy(reinterpret_cast<uint8_t*>(&in) + f.offset, fresh.data(), f.width);
            ASSERT_EQ(vexor::EncodeEnvs(block.data(), block.size(), &in, FillPsk), ENVS_OK);
            // 16 header bytes plus the 4-byte item head: this is the first byte of the only item's
            // value.
            const uint8_t* written = block.data() + 16 + 4;
            EXPECT_EQ(Bytes(written, written + copied),
                      Bytes(fresh.begin(), fresh.begin() + static_cast<long>(copied)));
            // For an IPv6 address value of at least 18 bytes, bytes 16 and 17 hold the prefix,
            // which Encode rewrites from the record's ipv6Prefix. So the untouched check starts at
            // byte 18. In every other case it starts right after the copied bytes.
            size_t untouchedFrom = (f.type == 4 && f.sub == 0 && n >= 18) ? 18 : copied;
            EXPECT_EQ(Bytes(written + untouchedFrom, written + n),
                      Bytes(value.begin() + static_cast<long>(untouchedFrom), value.end()));
            // written[n] is the first of the two count bytes that Setting appends after the value.
            // It must survive the write.
            EXPECT_EQ(written[n], 0) << "description count byte kept";
            // A clean decode after the write shows that Encode recomputed the item CRC.
            EXPECT_EQ(vexor::DecodeEnvs(block.data(), block.size(), &r), ENVS_OK)
                << "item CRC refreshed";
        }
    }
}

TEST(EnvsCodec, CommentFieldKeepsItsTerminatorWhenTheItemIsShorter) {
    // A 32-byte item value fills 32 of the comment field's 33 bytes. The 33rd byte stays zero and
    // terminates the string.
    Bytes block = Block("eVnS", {Setting(7, 0, Bytes(32, 'c'))});
    ENVSInfo r;
    ASSERT_EQ(DecodeENVS(block.data(), &r), ENVS_OK);
    EXPECT_EQ(std::string(r.comment), std::string(32, 'c'));
    block = Block("eVnS", {Setting(7, 0, Bytes(64, 'c'))});
    ASSERT_EQ(DecodeENVS(block.data(), &r), ENVS_OK);
    // A 64-byte value fills all 33 bytes, leaving no terminator, so the field is read with an
    // explicit length.
    EXPECT_EQ(std::string(r.comment, 33), std::string(33, 'c'));
}

TEST(EnvsCodec, Ipv6PrefixOnlyWhenTheValueHoldsIt) {
    Bytes with = Pattern(16, 1);
    with.push_back(48);
    with.push_back(0);
    // A bare 16-byte address decodes with prefix 0. The 18-byte value carries 48 in its byte 16
    // and decodes with prefix 48.
    for (const auto& [value, prefix] : {std::pair{Pattern(16, 1), 0}, std::pair{with, 48}}) {
        Bytes block = Block("eVnS", {Setting(4, 0, value)});
        ENVSInfo r;
        ASSERT_EQ(DecodeENVS(block.data(), &r), ENVS_OK);
        EXPECT_EQ(r.ipv6Prefix, prefix);
        r.ipv6Prefix = 127;
        ASSERT_EQ(vexor::EncodeEnvs(block.data(), block.size(), &r, FillPsk), ENVS_OK);
        // The total is 16 header bytes, the value, 8 item bytes (4 head + 2 counts + 2 CRC) and
        // the 8-byte trailer. Writing a prefix never grows a 16-byte value.
        EXPECT_EQ(block.size(), 16 + value.size() + 8 + 8) << "item length unchanged";
        if (value.size() >= 18) {
            // Only a value that has room for the prefix receives the new 127, at value byte 16.
            EXPECT_EQ(block[16 + 4 + 16], 127);
        }
    }
}

// The magic is tested before the header CRC, and a damaged length is reported as such even
// when its CRC would also fail.
TEST(EnvsCodec, ErrorCodesAndTheirOrder) {
    // The product item sits at 16 (length 24) and the comment item at 40 (length 44). The block
    // totals 16 + 24 + 44 + 8 = 92 bytes.
    Bytes good = Block("eVnS", {Setting(12, 0, Text("VX-200", 16)), Setting(7, 0, Text("c", 36))});
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
        bool resealHeader;
        int result;
    };
    // Changing byte 0 breaks both the magic and the header CRC, which covers bytes 0 to 5, yet
    // BAD_MAGIC is reported. Lengths 7 and 0 also break the item CRC, yet they are reported as
    // BAD_LENGTH. Setting byte 19 to 0x02 makes the product item 0x0218 = 536 bytes, past the
    // 92-byte total. A total of 50 ends inside the comment item. Setting byte 5 to 1 adds 256 to
    // the total, giving 348, more than the buffer holds.
    const Case cases[] = {
        {"bad magic and bad header CRC", 0, 'X', false, ENVS_BAD_MAGIC},
        {"bad header CRC", 6, 0, false, ENVS_BAD_CRC},
        {"bad item CRC", 16 + 5, 'Z', false, ENVS_BAD_CRC},
        {"item length 7", 16 + 2, 7, false, ENVS_BAD_LENGTH},
        {"item length 0", 16 + 2, 0, false, ENVS_BAD_LENGTH},
        {"item past the total", 16 + 3, 0x02, false, ENVS_BAD_LENGTH},
        {"total cuts an item", 4, 16 + 24 + 10, true, ENVS_BAD_LENGTH},
        {"total beyond the buffer", 5, 0x01, true, ENVS_BAD_LENGTH},
    };
    for (const Case& c : cases) {
        Bytes block = good;
        block[c.at] = c.value;
        // Resealing recomputes the header CRC over bytes 0 to 5, so only the changed total is
        // wrong.
        if (c.resealHeader) blocktest::PutLe16(block, 6, vexor::Crc16Bitwise(block.data(), 6));
        ENVSInfo r;
        EXPECT_EQ(vexor::DecodeEnvs(block.data(), block.size(), &r), c.result) << c.name;
        Bytes copy = block;
        // Encode runs on a copy and must reject the same damage with the same code.
        EXPECT_EQ(vexor::EncodeEnvs(copy.data(), copy.size(), &r, FillPsk), c.result) << c.name;
    }
}

TEST(EnvsCodec, FieldsBeforeABadItemStayDecoded) {
    // The product item is at 16 (length 24), the comment at 40 (length 44), the ssid at 84 (length
    // 40) and the IPv4 item at 124.
    Bytes block = Block("eVnS", {Setting(12, 0, Text("VX-200", 16)), Setting(7, 0, Text("hi", 36)),
                                 Setting(9, 1, Text("net", 32)), Setting(3, 0, {10, 0, 0, 1})});
    // 16 + 24 + 44 + 4 = 88 is the first value byte of the ssid item.
    block[16 + 24 + 44 + 4] = 'X';  // the third item's value, CRC now wrong
    ENVSInfo r;
    // Decoding stops at the ssid item. The two items before it are decoded, while ssid and
    // everything after it stay zero.
    EXPECT_EQ(DecodeENVS(block.data(), &r), ENVS_BAD_CRC);
    EXPECT_STREQ(r.device, "VX-200");
    EXPECT_STREQ(r.comment, "hi");
    EXPECT_STREQ(r.ssid, "");
    EXPECT_EQ(r.ipv4Address, 0u);

    // Encode rewrites the items before the bad one, each with a correct CRC.
    std::strcpy(r.comment, "new");
    // Encode returns the same error, but it has already rewritten the comment item ahead of the
    // bad item. A second decode reads that new comment back through a valid CRC.
    EXPECT_EQ(vexor::EncodeEnvs(block.data(), block.size(), &r, FillPsk), ENVS_BAD_CRC);
    ENVSInfo again;
    EXPECT_EQ(DecodeENVS(block.data(), &again), ENVS_BAD_CRC);
    EXPECT_STREQ(again.comment, "new");
}

// The first item (9/9) receives the 32-byte key that Encode derives from wlanKey and ssid. It
// starts at block byte 20. The 9/8 item's value starts at 16 + 40 + 4 = 60 and must keep the key
// text unchanged.
TEST(EnvsCodec, EncodeWritesTheDerivedWlanKey) {
    struct Case {
        const char* name;
        std::string key, ssid;
        Bytes psk;
    };
    const Case cases[] = {
        {"IEEE 802.11i passphrase vector", "password", "IEEE",
         FromHex("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e")},
        {"IEEE 802.11i second vector", "ThisIsAPassword", "ThisIsASSID",
         FromHex("0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af")},
        {"64 hexadecimal digits are the key itself",
         "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F", "any", Pattern(32, 0)},
        {"a pair stops at its first non-digit", "0GAG" + std::string(60, 'f'), "any",
         [] {
             Bytes b(32, 0xFF);
             b[0] = 0x00;
             b[1] = 0x0A;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        Bytes block = Block("eVnS", {Setting(9, 9, Bytes(32, 0)), Setting(9, 8, Bytes(64, 0)),
                                     Setting(9, 1, Bytes(32, 0))});
        // Zeroing the record guarantees that the copied key and ssid are terminated.
        ENVSInfo r{};
        std::memcpy(r.wlanKey, c.key.data(), c.key.size());
        std::memcpy(r.ssid, c.ssid.data(), c.ssid.size());
        ASSERT_EQ(EncodeENVS(block.data(), &r), ENVS_OK) << c.name;
        EXPECT_EQ(Bytes(block.begin() + 20, block.begin() + 52), c.psk) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()) + 60, c.key.size()), c.key);
    }
}

TEST(EnvsCodec, NullArguments) {
    Bytes block = blocktest::Fixture("envs_vx200.bin");
    ENVSInfo r;
    // A null block or a null record gives ENVS_BAD_MAGIC from both Decode and Encode.
    EXPECT_EQ(DecodeENVS(nullptr, &r), ENVS_BAD_MAGIC);
    EXPECT_EQ(DecodeENVS(block.data(), nullptr), ENVS_BAD_MAGIC);
    EXPECT_EQ(EncodeENVS(nullptr, &r), ENVS_BAD_MAGIC);
    EXPECT_EQ(EncodeENVS(block.data(), nullptr), ENVS_BAD_MAGIC);
}

TEST(EnvsCodec, DhcpFlagOfAReadBlock) {
    Bytes block = blocktest::Fixture("envs_vx200.bin");
    EXPECT_EQ(vexor::DhcpFlagOfBlock(block.data(), block.size()), 1);
    // This flag word has every bit set except bit 2 of its first byte, and the result is 0. The
    // fixture's flags include bit 2, and its result is 1.
    Bytes off = Block("eVnS", {Setting(13, 1, {0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})});
    EXPECT_EQ(vexor::DhcpFlagOfBlock(off.data(), off.size()), 0);
    // A 100-byte size cuts the block short, so nothing decodes and the result is 0.
    EXPECT_EQ(vexor::DhcpFlagOfBlock(block.data(), 100), 0) << "a short read decodes nothing";
}

}  // namespace
