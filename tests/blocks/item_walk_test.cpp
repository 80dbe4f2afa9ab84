// Item walks over damaged and intact areas, and FindItemValue.
#include <gtest/gtest.h>

#include "tests/blocks/block_builder.h"
#include "vexorlib/blocks/settings_block.h"

namespace {

using blocktest::Bytes;
using blocktest::RawItem;

// Three items back to back, starting at offset 0 (a device-information area).
Bytes Area() {
    // The items are 8, 10 and 8 bytes long, at offsets 0, 8 and 18, for 26 bytes in all.
    Bytes area;
    for (const Bytes& item : {RawItem(1, 0, {0xA1, 0xA2}), RawItem(2, 0, {0xB1, 0xB2, 0xB3, 0}),
                              RawItem(3, 0, {0xC1, 0xC2})}) {
        area.insert(area.end(), item.begin(), item.end());
    }
    return area;
}

TEST(FindItemValue, CopiesTheValueAreaOfTheFirstMatch) {
    Bytes area = Area();
    uint8_t out[16] = {};
    // The return is the value area's size, L - 6. For the 10-byte second item that is 4.
    ASSERT_EQ(vexor::FindItemValue(area.size(), area.data(), 2, 0, out, sizeof out), 4u);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xB1, 0xB2, 0xB3, 0}));
    EXPECT_EQ(vexor::FindItemValue(area.size(), area.data(), 3, 0, out, sizeof out), 2u);
    EXPECT_EQ(vexor::FindItemValue(area.size(), area.data(), 9, 0, out, sizeof out), 0u);
}

TEST(FindItemValue, NeverCopiesMoreThanTheCallerCanHold) {
    Bytes area = Area();
    uint8_t out[3] = {0xEE, 0xEE, 0xEE};
    // With capacity 2, only 2 bytes are copied and 2 is returned, even though the value holds 4.
    // out[2] keeps its marker.
    EXPECT_EQ(vexor::FindItemValue(area.size(), area.data(), 2, 0, out, 2), 2u);
    EXPECT_EQ(out[2], 0xEE);
}

TEST(FindItemValue, StopsAtADamagedLengthWithoutLeavingTheArea) {
    struct Case {
        const char* name;
        uint16_t secondLength;
    };
    const Case cases[] = {{"length 0", 0}, {"length 5", 5}, {"past the end", 200}};
    for (const Case& c : cases) {
        Bytes area = Area();
        // 8 + 2 is the length field of the item at offset 8.
        blocktest::PutLe16(area, 8 + 2, c.secondLength);  // the second item's length
        // Exactly sized, so a read past the area is caught by the sanitizer build.
        Bytes exact(area);
        uint8_t out[64];
        // The first item lies before the damage and is still found. The third lies behind it and
        // is not reached, whether the length is too small or runs past the area.
        EXPECT_EQ(vexor::FindItemValue(exact.size(), exact.data(), 1, 0, out, sizeof out), 2u)
            << c.name;
        EXPECT_EQ(vexor::FindItemValue(exact.size(), exact.data(), 3, 0, out, sizeof out), 0u)
            << c.name;
    }
}

TEST(FindItemValue, AreaEndingInsideAnItemHeadFindsNothingBehindIt) {
    Bytes area = Area();
    // The 3 bytes after the first item are too few for a 4-byte head, so the walk must stop there
    // without reading a length from them.
    area.resize(8 + 3);  // the first item and three bytes of the next head
    uint8_t out[8];
    EXPECT_EQ(vexor::FindItemValue(area.size(), area.data(), 2, 0, out, sizeof out), 0u);
    EXPECT_EQ(vexor::FindItemValue(area.size(), area.data(), 1, 0, out, sizeof out), 2u);
}

TEST(ItemWalker, ChecksCrcOnlyWhenAsked) {
    Bytes area = Area();
    // Byte 12 is the first value byte of the item at 8, so that item's CRC no longer matches.
    area[8 + 4] ^= 0x01;  // second item's value, CRC now wrong
    vexor::ItemWalker checked(area.data(), 0, area.size(), vexor::kMinItemLength, true);
    EXPECT_TRUE(checked.Next());
    // The checked walk returns the first item, then stops at the second with kBadCrc.
    EXPECT_FALSE(checked.Next());
    EXPECT_EQ(checked.status(), vexor::WalkStatus::kBadCrc);

    vexor::ItemWalker unchecked(area.data(), 0, area.size(), vexor::kMinItemLength, false);
    int count = 0;
    while (unchecked.Next()) ++count;
    // Without CRC checks, the intact lengths carry the walk through all three items to kEnd.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(unchecked.status(), vexor::WalkStatus::kEnd);
}

TEST(BlockTotalLength, RefusesAHeaderThatClaimsMoreThanTheBuffer) {
    Bytes block = blocktest::Block("eVnS", {});
    // A header plus the trailer gives a total of 24. A buffer one byte short of that total, or
    // shorter than the 16-byte header, is refused.
    EXPECT_EQ(vexor::BlockTotalLength(block.data(), block.size()), 24u);
    EXPECT_FALSE(vexor::BlockTotalLength(block.data(), block.size() - 1));
    EXPECT_FALSE(vexor::BlockTotalLength(block.data(), 15));
}

}  // namespace
