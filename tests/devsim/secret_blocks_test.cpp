// The device's own checks of the credential and certificate blocks and the pre-shared-key
// record, on bytes written out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "tests/devsim/secret_blocks.h"

namespace devsim {
namespace {

// Writes v little-endian into b[at] and b[at + 1]; b must already be large enough for both.
void Le16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Header, one store item (11, 0x20) of 32 bytes, trailer: 16 + 40 + 8 bytes.
Bytes SoundBlock() {
    Bytes b(64, 0);
    const char magic[] = "eVnC";
    std::copy(magic, magic + 4, b.begin());
    Le16(b, 4, 64);
    // The header CRC covers only the magic and length, bytes 0 to 5, so bytes 8 to 15 stay zero as
    // reserved bytes outside it.
    Le16(b, 6, DeviceCrc16(b.data(), 6));
    b[16] = 11;
    b[17] = 0x20;
    // The length 40 counts the 4-byte head, a 34-byte value area and the 2-byte CRC at 54, so the
    // item ends at 56 where the trailer begins. Bytes 52 and 53 stay zero.
    Le16(b, 18, 40);
    for (int i = 0; i < 32; ++i) b[20 + i] = static_cast<uint8_t>(i);
    // The item CRC covers the head and the value area, offsets 16 to 53.
    Le16(b, 54, DeviceCrc16(&b[16], 38));
    const uint8_t trailer[] = {0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 0xED, 0xBA};
    std::copy(std::begin(trailer), std::end(trailer), b.begin() + 56);
    return b;
}

TEST(SecretBlocks, TheDeviceRefusesEveryKindOfDamage) {
    EXPECT_EQ(CheckSecretBlock(SoundBlock(), "eVnC"), BlockCheck::kOk);
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
        BlockCheck expected;
    } cases[] = {
        {"other magic", [](Bytes&) {}, BlockCheck::kBadMagic},
        {"short", [](Bytes& b) { b.resize(10); }, BlockCheck::kBadLength},
        {"total", [](Bytes& b) { b.push_back(0); }, BlockCheck::kBadLength},
        {"header CRC", [](Bytes& b) { b[6] ^= 1; }, BlockCheck::kBadHeaderCrc},
        {"reserved", [](Bytes& b) { b[12] = 1; }, BlockCheck::kReservedNotZero},
        {"item CRC", [](Bytes& b) { b[30] ^= 1; }, BlockCheck::kBadItem},
        {"item length", [](Bytes& b) { Le16(b, 18, 4); }, BlockCheck::kBadItem},
        {"no trailer",
         [](Bytes& b) {
             // Turning the trailer into a store item and recomputing its 6-byte CRC keeps the item
             // walk sound, so only the trailer test fails.
             b[56] = 11;
             Le16(b, 62, DeviceCrc16(&b[56], 6));
         },
         BlockCheck::kNoTrailer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = SoundBlock();
        c.damage(b);
        // The undamaged block is checked against the certificate magic, so only the magic differs.
        const bool otherMagic = std::string(c.name) == "other magic";
        EXPECT_EQ(CheckSecretBlock(b, otherMagic ? "eVnM" : "eVnC"), c.expected);
    }
    // The value area runs from offset 20 to 53: 32 written bytes plus two zero bytes, 34 in all.
    const auto value = StoreItemValue(SoundBlock(), 0x20);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 34u);
    EXPECT_EQ((*value)[31], 31);
}

TEST(SecretBlocks, PskRecordsWithAnyWrongByteAreRefused) {
    // Layout as built: flag at 0, zero byte at 1, key CRC at 2, key at 4 to 35, and at 36 the
    // record CRC over bytes 0 to 35.
    Bytes set(38, 0);
    set[0] = 1;
    for (int i = 0; i < 32; ++i) set[4 + i] = static_cast<uint8_t>(0xC0 + i);
    Le16(set, 2, DeviceCrc16(&set[4], 32));
    Le16(set, 36, DeviceCrc16(set.data(), 36));
    Bytes cleared(38, 0);
    // A cleared record is all zero apart from its record CRC.
    Le16(cleared, 36, DeviceCrc16(cleared.data(), 36));
    ASSERT_TRUE(ParsePskRecord(set));
    EXPECT_TRUE(ParsePskRecord(set)->set);
    EXPECT_EQ(ParsePskRecord(set)->key[0], 0xC0);
    ASSERT_TRUE(ParsePskRecord(cleared));
    EXPECT_FALSE(ParsePskRecord(cleared)->set);

    const struct {
        const char* name;
        Bytes record;
        size_t flip;
    } cases[] = {{"flag", set, 0},
                 {"second byte", set, 1},
                 {"key CRC", set, 2},
                 {"key", set, 20},
                 {"record CRC", set, 37},
                 {"cleared key", cleared, 10},
                 {"cleared flag", cleared, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes r = c.record;
        // Flipping bit 1 turns the flag 1 into 3 and any zero byte into 2, each a value the parser
        // refuses.
        r[c.flip] ^= 0x02;
        if (c.flip != 37) Le16(r, 36, DeviceCrc16(r.data(), 36));  // one fault at a time
        EXPECT_FALSE(ParsePskRecord(r));
    }
    // One byte short of kPskRecordSize.
    EXPECT_FALSE(ParsePskRecord(Bytes(37, 0)));
}

}  // namespace
}  // namespace devsim
