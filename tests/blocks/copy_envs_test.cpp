// Product name and the import copy between device settings blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/blocks/block_builder.h"
#include "vexorlib.h"

namespace {

using blocktest::Block;
using blocktest::Bytes;
using blocktest::Setting;
using blocktest::Text;

// The fixture holds a product item, so GetDevice returns 1 and copies the name.
TEST(GetDevice, ReadsTheProductName) {
    char name[ENVS_DEVICE_NAME_SIZE];
    Bytes block = blocktest::Fixture("envs_vx200.bin");
    ASSERT_EQ(GetDevice(block.data(), name), 1);
    EXPECT_STREQ(name, "VX-200");

    // This block has a type 7 item but no type 12 item, so there is no product name to find and
    // the call returns 0. A null block also returns 0 instead of being read.
    Bytes none = Block("eVnS", {Setting(7, 0, Text("x", 36))});
    EXPECT_EQ(GetDevice(none.data(), name), 0);
    EXPECT_EQ(GetDevice(nullptr, name), 0);
}

TEST(GetDevice, TextIsCutToTheStatedCapacity) {
    // RawItem adds no count bytes, so the 16 name characters fill the item's whole value and no
    // zero byte follows them inside the item. GetDevice must still end the copy with a terminator.
    Bytes full = Block("eVnS", {blocktest::RawItem(12, 0, Text("ABCDEFGHIJKLMNOP", 16))});
    char name[ENVS_DEVICE_NAME_SIZE];
    ASSERT_EQ(GetDevice(full.data(), name), 1);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP") << "a name filling its item is terminated";

    // The 200-byte name is longer than the output can hold. GetDevice keeps ENVS_DEVICE_NAME_SIZE
    // - 1 characters plus the terminator.
    Bytes longName = Block("eVnS", {Setting(12, 0, Bytes(200, 'n'))});
    char out[ENVS_DEVICE_NAME_SIZE + 8];
    // The 0x7E fill is a marker: if the byte at index ENVS_DEVICE_NAME_SIZE still holds it
    // afterwards, the copy never wrote past the stated capacity.
    std::memset(out, 0x7E, sizeof out);
    ASSERT_EQ(GetDevice(longName.data(), out), 1);
    EXPECT_EQ(std::strlen(out), size_t{ENVS_DEVICE_NAME_SIZE - 1});
    EXPECT_EQ(out[ENVS_DEVICE_NAME_SIZE], 0x7E);
}

TEST(CopyENVS, CopiesEveryMatchingItemAndKeepsTheRest) {
    Bytes destination = blocktest::Fixture("envs_vx200.bin");
    Bytes source = blocktest::Fixture("envs_vx200_export.bin");
    // A destination item whose length differs from the source's is left alone.
    Bytes extraSource =
        Block("eVnS", {Setting(12, 0, Text("VX-200", 16)), Setting(7, 0, Text("longer item", 68))});

    // The export fixture is copied into the plain fixture. Both the decoded records and the raw
    // bytes must then match the source.
    ASSERT_EQ(CopyENVS(destination.data(), source.data()), 1);
    ENVSInfo copied, expected;
    ASSERT_EQ(DecodeENVS(destination.data(), &copied), ENVS_OK);
    ASSERT_EQ(DecodeENVS(source.data(), &expected), ENVS_OK);
    EXPECT_EQ(std::memcmp(&copied, &expected, sizeof copied), 0);
    EXPECT_EQ(destination, source) << "same product, same items: the blocks become equal";

    Bytes before = destination;
    // At this point destination already equals the export fixture. The second source's type 7 item
    // has a longer value, so its length differs, and its product item holds the same text. After
    // the copy the destination bytes must be unchanged.
    ASSERT_EQ(CopyENVS(destination.data(), extraSource.data()), 1);
    EXPECT_EQ(destination, before);
}

TEST(CopyENVS, LeavesHeaderProductAndUnmatchedItemsAlone) {
    // The destination has reserved header bytes of 9, a type 7 item that the source lacks, and a
    // type 3 item that the source also has.
    Bytes destination = Block("eVnS",
                              {Setting(12, 0, Text("VX-200", 16)), Setting(7, 0, Text("old", 36)),
                               Setting(3, 0, {1, 2, 3, 4})},
                              true, Bytes{9, 9, 9, 9, 9, 9, 9, 9});
    Bytes source = Block("eVnS", {Setting(3, 0, {10, 0, 0, 7}), Setting(12, 0, Text("VX-200", 16)),
                                  Setting(5, 0, Text("not in destination", 32))});
    ASSERT_EQ(CopyENVS(destination.data(), source.data()), 1);
    // Only the type 3 item takes the source's value, and it keeps its own place in the destination
    // order. The source's type 5 item is not added, and the reserved header bytes and the comment
    // item stay as they were.
    Bytes expected = Block("eVnS",
                           {Setting(12, 0, Text("VX-200", 16)), Setting(7, 0, Text("old", 36)),
                            Setting(3, 0, {10, 0, 0, 7})},
                           true, Bytes{9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(destination, expected);
}

TEST(CopyENVS, RefusesOtherProductsDamagedSourcesAndNulls) {
    Bytes gateway = blocktest::Fixture("envs_gw410.bin");
    Bytes source = blocktest::Fixture("envs_vx200_export.bin");
    ASSERT_GT(source.size(), 100u);
    Bytes damaged = source;
    // Flipping one bit near the end breaks the stored CRC of one of the source's later items.
    damaged.at(source.size() - 40) ^= 0x20;  // inside one of the last items
    Bytes badLength = source;
    // Offset 16 is past the header. 24 is the length a Setting with a 16-byte area gets (4 + 16 +
    // 2 + 2). Offset + 2 is therefore the low byte of the second item's length field, set here to
    // an impossible 5.
    badLength[16 + 24 + 2] = 5;  // the second item's length
    Bytes badMagic = source;
    badMagic[3] = 'X';

    struct Case {
        const char* name;
        Bytes destination;
        const Bytes* source;
    };
    Bytes vx200 = blocktest::Fixture("envs_vx200.bin");
    // Each case must return 0 and leave its destination byte for byte as it was.
    const Case cases[] = {
        {"different product", gateway, &source},
        {"damaged source CRC", vx200, &damaged},
        {"damaged source length", vx200, &badLength},
        {"source is not a device settings block", vx200, &badMagic},
    };
    for (const Case& c : cases) {
        // The copy is written to, so c.destination stays intact to compare against.
        Bytes destination = c.destination;
        EXPECT_EQ(CopyENVS(destination.data(), c.source->data()), 0) << c.name;
        EXPECT_EQ(destination, c.destination) << c.name;
    }
    // A null source or a null destination returns 0.
    EXPECT_EQ(CopyENVS(vx200.data(), nullptr), 0);
    EXPECT_EQ(CopyENVS(nullptr, source.data()), 0);
}

}  // namespace
