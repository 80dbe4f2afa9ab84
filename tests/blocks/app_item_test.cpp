// Application setting definitions read with GetAPPItem.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/blocks/block_builder.h"
#include "vexorlib.h"

namespace {

using blocktest::Block;
using blocktest::Bytes;
using blocktest::Setting;

// Copies four bytes into an int32_t in host byte order; memcpy avoids an unaligned read from the
// extra bytes.
int32_t Le32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

class AppItemTest : public ::testing::Test {
  protected:
    // Each test gets a fresh fixture, so the block bytes and a heap-allocated APPItemInfo are
    // never shared between tests.
    Bytes appenv = blocktest::Fixture("appenv_vx200.bin");
    std::unique_ptr<APPItemInfo> info = std::make_unique<APPItemInfo>();
};

// The description length is the label's 20 bytes, plus the rule's 12, plus the 4-byte count word;
// the option adds nothing here. The total length adds the 4-byte value, the 36-byte description,
// the 8 extra bytes and two further 4-byte parts.
TEST_F(AppItemTest, DefinitionWithLabelRuleAndLimits) {
    ASSERT_EQ(GetAPPItem(appenv.data(), APPTYPE_INT16, 1, info.get()), 1);
    EXPECT_EQ(info->type, APPTYPE_INT16);
    EXPECT_EQ(info->instance, 1);
    EXPECT_EQ(info->valueLength, 4);
    // The value is read low byte first: value[0] | value[1] << 8 gives 1000.
    EXPECT_EQ(info->value[0] | (info->value[1] << 8), 1000);
    EXPECT_STREQ(info->label, "Poll interval (ms)");
    EXPECT_EQ(info->labelLength, 20);
    EXPECT_STREQ(info->option, "");
    EXPECT_EQ(info->optionLength, 0);
    EXPECT_STREQ(info->rule, "0x91/1.0==1");
    EXPECT_EQ(info->ruleLength, 12);
    EXPECT_EQ(info->descriptionLength, 20 + 12 + 4);
    EXPECT_EQ(info->extraLength, 8);
    // The first two 16-bit extras are read the same way, giving 100 and 60000; the last four bytes
    // hold zero.
    EXPECT_EQ(info->extra[0] | (info->extra[1] << 8), 100);
    EXPECT_EQ(info->extra[2] | (info->extra[3] << 8), 60000);
    EXPECT_EQ(Le32(info->extra + 4), 0);
    EXPECT_EQ(info->length, 4 + 4 + 36 + 8 + 4);
}

TEST_F(AppItemTest, OptionTextAndGroups) {
    ASSERT_EQ(GetAPPItem(appenv.data(), APPTYPE_FLAGS16, 1, info.get()), 1);
    EXPECT_STREQ(info->label, "Features");
    EXPECT_STREQ(info->option, "Enable,Log,Debug");
    EXPECT_EQ(info->extraLength, 0);

    ASSERT_EQ(GetAPPItem(appenv.data(), APPTYPE_ROOT, APPTYPE_ROOT, info.get()), 1);
    EXPECT_STREQ(info->label, "Settings");
    // A group's value lists type/instance byte pairs and ends with a 0xFF 0xFF pair.
    const uint8_t members[] = {APPTYPE_GROUP, 1, APPTYPE_GROUP, 2, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(info->value, members, sizeof members), 0);

    ASSERT_EQ(GetAPPItem(appenv.data(), APPTYPE_SERIAL_PORT, 1, info.get()), 1);
    EXPECT_STREQ(info->option, "RS-232,RS-485");
    EXPECT_EQ(info->valueLength, 8);
}

TEST_F(AppItemTest, ValueItemWithoutDescriptionHasEmptyTexts) {
    Bytes envs = blocktest::Fixture("envs_vx200.bin");
    ASSERT_EQ(GetAPPItem(envs.data(), APPTYPE_TEXT, 1, info.get()), 1);
    EXPECT_EQ(info->valueLength, 36);
    EXPECT_EQ(info->descriptionLength, 0);
    EXPECT_EQ(info->extraLength, 0);
    EXPECT_STREQ(info->label, "");
    EXPECT_STREQ(info->rule, "");
    EXPECT_STREQ(reinterpret_cast<char*>(info->value), "hello");
}

// out is zeroed whenever a block is given, also when nothing is found.
TEST_F(AppItemTest, AbsentDamagedAndOversizedItems) {
    // The label "ab" is padded to four bytes, then one count word follows; a count of 1 stands for
    // one 4-byte unit, the four label bytes present.
    Bytes texts = {'a', 'b', 0, 0, 1, 0, 0, 0};           // label "ab", then counts: label 1
    // A count of 9 claims 9 × 4 = 36 label bytes, but only 4 follow, so the texts overrun the
    // description part.
    Bytes oversizeCounts = {'a', 'b', 0, 0, 9, 0, 0, 0};  // claims a 36-byte label
    struct Case {
        const char* name;
        Bytes block;
        uint8_t type;
    };
    const Case cases[] = {
        {"absent", appenv, 0x42},
        {"value area above 1024", Block("eVnA", {Setting(0x93, 1, Bytes(1028, 0))}), 0x93},
        {"counts larger than the item", Block("eVnA", {Setting(0x90, 1, Bytes(4, 0), 5, 0)}), 0x90},
        {"texts overrun the description part",
         Block("eVnA", {Setting(
                           0x90, 1,
                           [&] {
                               // Four zero value bytes come before the overrunning texts.
                               Bytes b(4, 0);
                               b.insert(b.end(), oversizeCounts.begin(), oversizeCounts.end());
                               return b;
                           }(),
                           2, 0)}),
         0x90},
        {"item shorter than a setting", Block("eVnA", {blocktest::RawItem(0x90, 1, {})}), 0x90},
    };
    for (const Case& c : cases) {
        // Every byte is filled with 0x6B first, so the checks below show that GetAPPItem zeroed
        // out itself.
        std::memset(info.get(), 0x6B, sizeof *info);
        EXPECT_EQ(GetAPPItem(c.block.data(), c.type, 1, info.get()), 0) << c.name;
        EXPECT_EQ(info->type, 0) << c.name;
        EXPECT_EQ(info->label[0], 0) << c.name;
        EXPECT_EQ(info->ruleLength, 0) << c.name;
    }
    // The same description part, consistent, is read.
    Bytes good(4, 0);
    good.insert(good.end(), texts.begin(), texts.end());
    // Same layout as the overrun case, but with the consistent count of 1.
    Bytes block = Block("eVnA", {Setting(0x90, 1, good, 2, 0)});
    ASSERT_EQ(GetAPPItem(block.data(), 0x90, 1, info.get()), 1);
    EXPECT_STREQ(info->label, "ab");
    EXPECT_EQ(info->valueLength, 4);

    // 1024 value bytes are accepted, while the 1028 in the cases above are refused.
    Bytes exactly1024 = Block("eVnA", {Setting(0x93, 1, Bytes(1024, 0x31))});
    ASSERT_EQ(GetAPPItem(exactly1024.data(), 0x93, 1, info.get()), 1);
    EXPECT_EQ(info->valueLength, 1024);
    EXPECT_EQ(info->value[1023], 0x31);

    // A null block or a null out both return 0.
    EXPECT_EQ(GetAPPItem(nullptr, 0x90, 1, info.get()), 0);
    EXPECT_EQ(GetAPPItem(appenv.data(), 0x90, 1, nullptr), 0);
}

}  // namespace
