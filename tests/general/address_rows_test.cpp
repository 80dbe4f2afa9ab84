// The IPv4, IPv6 and MAC rows: the stored address as text, and typed texts written back, with
// fields that do not fit a byte refused (invalid mark, nothing written) instead of cut to their low
// bits.

#include <gtest/gtest.h>

#include <cstring>

#include "settings/general/address_rows.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "tests/blocks/block_builder.h"

namespace mxbeacon {
namespace {

using blocktest::Bytes;

struct AddressCase {
    std::uint8_t type;
    const char* typed;
    const char* written;  // the text the row shows when built again; null: nothing written
    int invalid;
};

TEST(AddressRows, ShowTheStoredAddressAndWriteTypedTexts) {
    const AddressCase cases[] = {
        {0x94, "10.1", "10.1.0.0", 0},      // missing fields read 0
        {0x94, "1.2.3.4.5", "1.2.3.4", 0},  // extra fields are ignored
        {0x94, "300.1.1.1", nullptr, 1},    // not 44.1.1.1
        {0x94, "-1.2.3.4", nullptr, 1},
        {0x94, " 7x.a.255.0", "7.0.255.0", 0},  // C conversion of each field
        {0x95, "fe80::1", "FE80::1", 0},
        {0x95, "1111:2222:3333:4444:5555:6666:7777:8888", "1111:2222:3333:4444:5555:6666:7777:8888",
         0},
        {0x95, "fe80::1::2", nullptr, 1},  // refused: no 16 zero bytes written
        {0x96, "1:2:3:a:b:c", "01:02:03:0a:0b:0c", 0},
        {0x96, "1ff:0:0:0:0:0", nullptr, 1},  // not ff
        {0x96, "0xAB:zz:ff", "ab:00:ff:00:00:00", 0},
        {0x96, "1:2:3:4:5:6:7", "01:02:03:04:05:06", 0},
    };
    for (const AddressCase& c : cases) {
        const Bytes area = c.type == 0x94 ? Bytes{192, 168, 0, 9}
                           : c.type == 0x95
                               ? Bytes{0x20, 1, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}
                               : Bytes{0, 1, 2, 0, 0, 0xfe, 4, 5};
        Bytes envs =
            blocktest::InBuffer(blocktest::Block("eVnS", {blocktest::Setting(c.type, 2, area)}));
        APPItemInfo item{};
        item.type = c.type;
        item.instance = 2;
        PropTreeModel tree;
        GeneralRowsTarget page{&tree, envs.data()};
        auto build = [&] {
            CPropTreeItem* made = c.type == 0x94   ? AddAPPIPv4Item(page, item, nullptr)
                                  : c.type == 0x95 ? AddAPPIPv6Item(page, item, nullptr)
                                                   : AddAPPMACItem(page, item, nullptr);
            return dynamic_cast<CPropTreeItemEdit*>(made);
        };
        CPropTreeItemEdit* row = build();
        ASSERT_NE(row, nullptr);
        const QString before = row->valueText;
        EXPECT_EQ(before, c.type == 0x94   ? QStringLiteral("192.168.0.9")
                          : c.type == 0x95 ? QStringLiteral("2001:DB8::7")
                                           : QStringLiteral("00:01:02:fe:04:05"));
        EXPECT_EQ(row->textLimit, c.type == 0x95 ? 39 : 32);
        row->invalid = 0;
        row->valueText = QString::fromUtf8(c.typed);
        auto write = [&] {
            if (c.type == 0x94) WriteAPPIPv4(page, row);
            if (c.type == 0x95) WriteAPPIPv6(page, row);
            if (c.type == 0x96) WriteAPPMAC(page, row);
        };
        write();
        EXPECT_EQ(row->invalid, c.invalid) << c.typed;
        EXPECT_EQ(build()->valueText, c.written ? QString::fromUtf8(c.written) : before) << c.typed;

        // A valid text afterwards clears the mark.
        row->valueText = c.type == 0x94   ? QStringLiteral("1.1.1.1")
                         : c.type == 0x95 ? QStringLiteral("::1")
                                          : QStringLiteral("1:1:1:1:1:1");
        write();
        EXPECT_EQ(row->invalid, 0);
    }
}

}  // namespace
}  // namespace mxbeacon
