// Credential and certificate store items: add, replace, remove and find in 65536-byte buffers.
#include "vexorlib/blocks/store_items.h"

#include <gtest/gtest.h>

#include "tests/blocks/block_builder.h"
#include "vexorlib/blocks/settings_block.h"

namespace {

using blocktest::Block;
using blocktest::Bytes;
using blocktest::InBuffer;
using blocktest::RawItem;

// Counts up from seed, so keys made from different seeds differ in every byte.
Bytes Key(uint8_t seed, size_t size = 32) {
    Bytes key(size);
    for (size_t i = 0; i < size; ++i) key[i] = static_cast<uint8_t>(seed + i);
    return key;
}

// A store item as the library writes it: value, pad to L = value + 6 rounded up to 4, CRC.
Bytes StoreItem(uint8_t sub, const Bytes& value) {
    // Pads the value so that L = 4 + body + 2 is a multiple of 4. For a 32-byte value, ((32 + 9) &
    // ~3) - 6 = 34, giving L 40. For 29 bytes the body is 30 and L is 36. For 0 bytes the body is
    // 2 and L is 8.
    Bytes body = value;
    body.resize(((value.size() + 6 + 3) & ~size_t{3}) - 6, 0);
    return RawItem(11, sub, body);
}

Bytes Prefix(const Bytes& buffer, size_t length) {
    return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length));
}

TEST(StoreItems, AddToAnEmptyBlockWritesHeaderItemAndTrailer) {
    // Filling with 0xAA shows which bytes the add writes and clears.
    Bytes buffer(65536, 0xAA);
    Bytes key = Key(1);
    // Length 0 means no block exists yet. The add builds the header, one item and the trailer from
    // scratch.
    size_t length = vexor::AddCredItem(2, 0, buffer.data(), key.data(), key.size());
    Bytes expected = Block("eVnC", {StoreItem(2, key)});
    ASSERT_EQ(length, expected.size());
    // 16 header bytes, one 40-byte item for the 32-byte key, and the 8-byte trailer.
    EXPECT_EQ(length, 16u + 40u + 8u);
    EXPECT_EQ(Prefix(buffer, length), expected);
    EXPECT_EQ(Bytes(buffer.begin() + 56, buffer.begin() + 64), blocktest::kTrailer);
    // Byte 64 held 0xAA before the add and must now be 0.
    EXPECT_EQ(buffer[length], 0) << "the rest of the buffer is cleared";
}

TEST(StoreItems, ItemLengthsAreRoundedUpToFour) {
    struct Case {
        size_t value;
        size_t itemLength;
    };
    // Value plus 6 is rounded up to a multiple of 4. For example, 20 + 6 = 26 becomes 28, and 3 +
    // 6 = 9 becomes 12.
    for (const Case c : {Case{2, 8}, Case{20, 28}, Case{32, 40}, Case{0, 8}, Case{3, 12}}) {
        Bytes buffer(65536, 0);
        Bytes value = Key(7, c.value);
        size_t length = vexor::AddCertItem(1, 0, buffer.data(), value.data(), value.size());
        EXPECT_EQ(length, 16 + c.itemLength + 8) << c.value;
        // Bytes 18 and 19 are the length field of the first item, which starts right after the
        // header.
        EXPECT_EQ(blocktest::Le16(buffer.data() + 18), c.itemLength) << c.value;
    }
}

TEST(StoreItems, HeaderAndTrailerAloneMakeTwentyFourBytes) {
    Bytes buffer(65536, 0);
    Bytes key = Key(1);
    size_t length = vexor::AddCredItem(2, 0, buffer.data(), key.data(), key.size());
    // Removing the only item leaves the header and trailer, and the result equals an empty block
    // built by the helper.
    length = vexor::RemoveCredItem(buffer.data(), length, 11, 2);
    EXPECT_EQ(length, 24u);
    EXPECT_EQ(Prefix(buffer, length), Block("eVnC", {}));
}

TEST(StoreItems, ReplacingMovesTheItemLastAndKeepsTheOthersInOrder) {
    Bytes buffer(65536, 0);
    size_t length = 0;
    for (uint8_t sub : {1, 2, 3}) {
        Bytes key = Key(sub);
        length = vexor::AddCredItem(sub, length, buffer.data(), key.data(), key.size());
    }
    Bytes replacement = Key(0x50, 20);
    // Adding sub 1 again drops the old sub 1 item and appends the new one after subs 2 and 3.
    length = vexor::AddCredItem(1, length, buffer.data(), replacement.data(), replacement.size());
    Bytes expected =
        Block("eVnC", {StoreItem(2, Key(2)), StoreItem(3, Key(3)), StoreItem(1, replacement)});
    EXPECT_EQ(Prefix(buffer, length), expected);
    EXPECT_EQ(vexor::HasCredItem(buffer.data(), length, 11, 1), 1);
}

TEST(StoreItems, ReservedHeaderBytesAreCarried) {
    Bytes reserved{1, 2, 3, 4, 5, 6, 7, 8};
    // The eVnM magic selects the certificate family, and the non-zero reserved bytes show whether
    // the header is copied or rebuilt.
    Bytes buffer = InBuffer(Block("eVnM", {StoreItem(4, Key(4))}, true, reserved));
    size_t length = blocktest::Le16(buffer.data() + 4);
    Bytes value = Key(9, 12);
    length = vexor::AddCertItem(5, length, buffer.data(), value.data(), value.size());
    // Both the add and the remove that follows must keep header bytes 8 to 15.
    EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.begin() + 16), reserved);
    length = vexor::RemoveCertItem(buffer.data(), length, 11, 4);
    EXPECT_EQ(Prefix(buffer, length), Block("eVnM", {StoreItem(5, value)}, true, reserved));
}

TEST(StoreItems, RemovingAnAbsentItemRebuildsTheSameBlock) {
    Bytes block = Block("eVnC", {StoreItem(1, Key(1)), StoreItem(2, Key(2))});
    Bytes buffer = InBuffer(block);
    // For a sub that is absent, the length stays the same and every byte of the 65536-byte buffer
    // matches a fresh copy.
    EXPECT_EQ(vexor::RemoveCredItem(buffer.data(), block.size(), 11, 9), block.size());
    EXPECT_EQ(buffer, InBuffer(block));
}

TEST(StoreItems, FamiliesCheckTheirOwnMagic) {
    Bytes buffer = InBuffer(Block("eVnC", {StoreItem(1, Key(1))}));
    Bytes before = buffer;
    size_t length = blocktest::Le16(buffer.data() + 4);
    Bytes value = Key(3);
    uint8_t out[64];
    // Every certificate call refuses this eVnC block, returning 0 and writing nothing. The
    // credential call on the same block finds the item.
    EXPECT_EQ(vexor::HasCertItem(buffer.data(), length, 11, 1), 0);
    EXPECT_EQ(vexor::RemoveCertItem(buffer.data(), length, 11, 1), 0u);
    EXPECT_EQ(vexor::AddCertItem(2, length, buffer.data(), value.data(), value.size()), 0u);
    EXPECT_EQ(vexor::FindCertItem(buffer.data(), length, 1, out, sizeof out), 0u);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(vexor::HasCredItem(buffer.data(), length, 11, 1), 1);
    // A length of 15 cannot hold the 16-byte header, so nothing is searched.
    EXPECT_EQ(vexor::HasCredItem(buffer.data(), 15, 11, 1), 0) << "shorter than a header";
}

TEST(StoreItems, FindCertItemCopiesTheValueAreaWithinTheCallersCapacity) {
    // A 29-byte value gives L 36, so the value area is 30 bytes, and the pad byte is copied along
    // with the value.
    Bytes value = Key(0x30, 29);  // stored with one pad byte: L = 36
    Bytes buffer = InBuffer(Block("eVnM", {StoreItem(6, value)}));
    size_t length = blocktest::Le16(buffer.data() + 4);
    uint8_t out[40] = {};
    ASSERT_EQ(vexor::FindCertItem(buffer.data(), length, 6, out, sizeof out), 30u);
    EXPECT_EQ(Bytes(out, out + 29), value);
    uint8_t small[10];
    // The copy and the return value are limited to the caller's 10 bytes.
    EXPECT_EQ(vexor::FindCertItem(buffer.data(), length, 6, small, sizeof small), 10u);
    EXPECT_EQ(vexor::FindCertItem(buffer.data(), length, 7, out, sizeof out), 0u);
    // A length of 12 is shorter than the header, so 0 is returned.
    EXPECT_EQ(vexor::FindCertItem(buffer.data(), 12, 6, out, sizeof out), 0u);
}

// A damaged item in the middle: the checked walk does not see behind it, and nothing changes.
TEST(StoreItems, DamagedItemsEndTheWalkAndLeaveTheBlockUnchanged) {
    // Only the middle item is damaged. A CRC byte change breaks its checksum, while length bytes
    // of 0, 5 or 0x1028 = 4136 make its length impossible or carry it past the block.
    struct Case {
        const char* name;
        size_t at;      // byte of the middle item to change
        uint8_t value;  // new value of that byte (length low byte, or a value byte)
    };
    // Items: sub 1 at 16 (L 40), sub 2 at 56 (L 40), sub 3 at 96 (L 40).
    const Case cases[] = {
        {"bad CRC", 56 + 10, 0x77},
        {"length 0", 56 + 2, 0},
        {"length 5", 56 + 2, 5},
        {"past the end", 56 + 3, 0x10},  // length 0x1028
    };
    for (const Case& c : cases) {
        Bytes block =
            Block("eVnC", {StoreItem(1, Key(1)), StoreItem(2, Key(2)), StoreItem(3, Key(3))});
        block[c.at] = c.value;
        Bytes buffer = InBuffer(block);
        Bytes before = buffer;
        Bytes value = Key(8);
        // Sub 1 comes before the damaged item and is still found. Sub 3 comes after it and is not.
        EXPECT_EQ(vexor::HasCredItem(buffer.data(), block.size(), 11, 1), 1) << c.name;
        EXPECT_EQ(vexor::HasCredItem(buffer.data(), block.size(), 11, 3), 0) << c.name;
        // Remove and Add need the whole walk to succeed. Both return 0 here and leave all 65536
        // bytes as they were.
        EXPECT_EQ(vexor::RemoveCredItem(buffer.data(), block.size(), 11, 1), 0u) << c.name;
        EXPECT_EQ(vexor::AddCredItem(4, block.size(), buffer.data(), value.data(), value.size()),
                  0u)
            << c.name;
        EXPECT_EQ(buffer, before) << c.name;
    }
}

TEST(StoreItems, AnAddPastTheLengthLimitIsRefused) {
    Bytes buffer(65536, 0);
    Bytes big(65000, 0x5A);
    // 65000 + 6 = 65006 is rounded up to an item of 65008, so the block totals 16 + 65008 + 8 =
    // 65032.
    size_t length = vexor::AddCertItem(1, 0, buffer.data(), big.data(), big.size());
    ASSERT_EQ(length, 16u + 65008u + 8u);
    Bytes before = buffer;

    Bytes more(600, 0x11);  // would give 65640
    // The header stores the total in 16 bits. An item of 608 would bring the total to 65640, so
    // the add is refused and the buffer is left unchanged.
    EXPECT_EQ(vexor::AddCertItem(2, length, buffer.data(), more.data(), more.size()), 0u);
    EXPECT_EQ(buffer, before);

    Bytes oneTooMany(496);  // item 504: total 65536
    // 496 + 6 = 502 is rounded up to 504, giving a total of exactly 65536, which is also refused.
    EXPECT_EQ(vexor::AddCertItem(2, length, buffer.data(), oneTooMany.data(), oneTooMany.size()),
              0u);
    Bytes exact(492);  // item 500: total 65532
    // 492 + 6 = 498 is rounded up to 500, giving 65532, the largest total a 4-byte-aligned block
    // keeps below 65536.
    EXPECT_EQ(vexor::AddCertItem(2, length, buffer.data(), exact.data(), exact.size()), 65532u);

    Bytes huge(70000, 1);
    Bytes fresh(65536, 0);
    // A value that cannot fit even in an empty block returns 0 before anything is written, so the
    // fresh buffer stays all zero.
    EXPECT_EQ(vexor::AddCertItem(1, 0, fresh.data(), huge.data(), huge.size()), 0u);
    EXPECT_EQ(fresh, Bytes(65536, 0));
}

}  // namespace
