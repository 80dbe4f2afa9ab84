// The option-text grammar, and the numeric rows (0x90, 0x97, 0x99) built from a definition and a
// device settings block, then edited: what the row shows and marks, and what the block receives.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "settings/general/numeric_rows.h"
#include "settings/general/option_text.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "tests/blocks/block_builder.h"

namespace mxbeacon {
namespace {

// Flattens a parsed list into "text=number" pairs joined by '|', so an entry with empty text and
// number shows as "=" and a list with no entries shows as an empty string; for example
// "Off:0,On:1" gives "Off=0|On=1".
QString Joined(const OptionList& list) {
    QStringList parts;
    for (const OptionEntry& e : list.entries) parts << e.text + u'=' + e.number;
    return parts.join(u'|');
}

// Each case gives an option text, whether it is parsed as numeric, the combo kind expected from
// it, its flattened entries, and a value whose last matching entry index is expected (-1 for
// none); going by the table, labels with ':' give kind 3, a leading '*' with labels gives kind 4,
// a leading '*' alone gives kind 2, and plain fields give kind 1.
TEST(OptionText, SplitsFieldsByTheGrammar) {
    const struct {
        const char* option;
        bool numeric;
        int kind;
        const char* entries;  // text=number|...
        long long value;
        int match;
    } cases[] = {
        {"Off:0,On:1", true, 3, "Off=0|On=1", 1, 1},
        {"*,Low:1,High:2", true, 4, "Low=1|High=2", 7, -1},
        {"1,2,2", true, 1, "1=1|2=2|2=2", 2, 2},  // the last match
        {"a,b,", false, 1, "a=a|b=b", 0, -1},     // a final ',' only ends the last field
        {"a,b,,", false, 1, "a=a|b=b|=", 0, -1},
        {"Off:0,x,On:1", true, 3, "Off=0|x=x|On=1", 0, 1},  // "x" reads as 0
        {"1,*,2", true, 1, "1=1|*=*|2=2", 2, 2},            // a later "*" is a field
        {"*", true, 2, "", 0, -1},
        {",,", true, 1, "=|=", 0, 1},
        {" 5,-3,0x10", true, 1, " 5= 5|-3=-3|0x10=0x10", -3, 1},
        {" 5,-3,0x10", true, 1, " 5= 5|-3=-3|0x10=0x10", 5, 0},
        {"a:1:2,b", false, 1, "a:1:2=a:1:2|b=b", 0, -1},  // ':' means nothing in texts
        {"a:1:2,b", true, 3, "a=1:2|b=b", 1, 0},
    };
    // In "a:1:2,b" parsed as numeric, the label is "a" and the number "1:2", which reads as 1, so
    // value 1 matches entry 0; "b" reads as 0 and so matches nothing here.
    for (const auto& c : cases) {
        const OptionList list = ParseOptionText(QString::fromUtf8(c.option), c.numeric);
        EXPECT_EQ(OptionComboKind(list), c.kind) << c.option;
        EXPECT_EQ(Joined(list), QString::fromUtf8(c.entries)) << c.option;
        // Only numeric lists are searched by integer value. For " 5,-3,0x10" the leading blank
        // stays in the text, yet " 5" still matches 5 at index 0 and "-3" matches at index 1.
        if (c.numeric) {
            EXPECT_EQ(FindLastIntEntry(list, c.value), c.match) << c.option;
        }
    }
    // Float matching reads "0x10" as 16 and "1e1" as 10, so each value finds its own entry.
    const OptionList floats = ParseOptionText(u"0x10,1e1,2.5", true);
    EXPECT_EQ(FindLastFloatEntry(floats, 16.0f), 0);  // floats read hexadecimal
    EXPECT_EQ(FindLastFloatEntry(floats, 10.0f), 1);
    // Text entries match by their whole text; of the two "a" fields the later one, index 2, wins.
    EXPECT_EQ(FindLastTextEntry(ParseOptionText(u"a,b,a", false), u"a"), 2);
}

using blocktest::Bytes;

// What the user does after the row is built.
enum class Act { Type, Choose, None };

// One row scenario: the stored value and limits it is built from, what the built row must show,
// one user action, and what the block and the row hold after the write.
struct NumericCase {
    const char* name;
    std::uint8_t type;
    // Padded to four bytes by the test, so a two-byte value keeps its bytes in front.
    Bytes stored;  // value area in the device settings block
    // The lower limit followed by the upper limit, in the setting's own width; empty means both
    // limits read as zero.
    Bytes extra;   // the definition's limits
    const char* option;
    // The built row.
    int kind;
    // -1 means no entry is selected; it is checked only for combo rows.
    int selection;
    const char* shown;
    // Set when the stored value lies outside the limits or a fixed combo finds no entry for it.
    int invalid;
    // The edit and its result.
    Act act;
    const char* typed;    // Act::Type: the text; Act::Choose: the entry index
    const char* written;  // the value read back as text; null: the block is unchanged
    // What the row shows after the write; a combo can keep a typed text such as "4x" while the
    // block gets 4.
    const char* shownAfter;
    // In every case a write that happens clears the invalid mark; rows that write nothing keep it.
    int invalidAfter;
};

// Lets gtest name a failing parameter by its case name rather than dumping the struct's bytes.
void PrintTo(const NumericCase& c, std::ostream* os) {
    *os << c.name;
}

// Low byte first, so 65535 becomes two 0xFF bytes and 10 becomes 0x0A, 0x00.
Bytes Le16(int v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}
// Copies the value's bytes in host byte order.
Bytes Le32(std::int32_t v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
// Copies the float's bytes in host byte order.
Bytes F32(float v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
// Used to put the lower limit before the upper one.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class NumericRows : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericRows, BuildShowAndWrite) {
    const NumericCase& c = GetParam();
    // The value area is padded with zeros to four bytes before it is placed in the block.
    Bytes area = c.stored;
    area.resize(4, 0);
    // The block is tagged "eVnS" and holds one setting of the case's type with instance 1.
    Bytes envs =
        blocktest::InBuffer(blocktest::Block("eVnS", {blocktest::Setting(c.type, 1, area)}));
    // Kept so that a case expecting no write can compare the whole block byte for byte.
    const Bytes before = envs;

    // Zero-initialised, so every field the case does not set reads as zero; the label "Value" has
    // length 5.
    APPItemInfo item{};
    item.type = c.type;
    item.instance = 1;
    std::strcpy(item.label, "Value");
    item.labelLength = 5;
    std::strcpy(item.option, c.option);
    item.optionLength = static_cast<std::int32_t>(std::strlen(c.option));
    // Extra bytes are copied only when present; "NoExtraBytesMeansZeroLimits" shows that an empty
    // extra gives limits 0..0, so a typed 7 is stored as 0.
    if (!c.extra.empty()) std::memcpy(item.extra, c.extra.data(), c.extra.size());
    item.extraLength = static_cast<std::int32_t>(c.extra.size());

    PropTreeModel tree;
    // The page reads and writes the settings through envs.data(), so envs must stay alive and
    // unresized while the row is used.
    GeneralRowsTarget page{&tree, envs.data()};
    // 0x90 selects the 16-bit builder, 0x97 the 32-bit one, and any other type the float builder.
    CPropTreeItem* row = c.type == 0x90   ? AddAPPInt16Item(page, item, nullptr)
                         : c.type == 0x97 ? AddAPPInt32Item(page, item, nullptr)
                                          : AddAPPFloatItem(page, item, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->label, QStringLiteral("Value"));
    EXPECT_EQ(row->comboKind, c.kind);
    EXPECT_EQ(row->invalid, c.invalid);
    // Reads the shown text from whichever row class was built; a row that is not an edit is taken
    // to be a combo.
    auto shownText = [row]() {
        if (auto* e = dynamic_cast<CPropTreeItemEdit*>(row)) return e->valueText;
        return dynamic_cast<CPropTreeItemCombo*>(row)->valueText;
    };
    EXPECT_EQ(shownText(), QString::fromUtf8(c.shown));
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(row);
    // Kind 0 must give a plain edit row, and any other kind a combo.
    EXPECT_EQ(combo == nullptr, c.kind == 0);
    if (combo != nullptr) {
        EXPECT_EQ(combo->Selection(), c.selection);
    }

    // Typing sets an edit's text directly and goes through SetValueText on a combo; choosing reads
    // the case's typed text as an entry index.
    if (c.act == Act::Type) {
        if (auto* e = dynamic_cast<CPropTreeItemEdit*>(row))
            e->valueText = QString::fromUtf8(c.typed);
        if (combo != nullptr) combo->SetValueText(QString::fromUtf8(c.typed));
    } else if (c.act == Act::Choose) {
        // Every Choose case has a nonzero kind, so combo is set here.
        combo->SetValue(std::stoi(c.typed));
    }
    // The write also runs for Act::None, which shows that a row without a valid selection leaves
    // the block untouched.
    if (c.type == 0x90) WriteAPPInt16(page, row);
    if (c.type == 0x97) WriteAPPInt32(page, row);
    if (c.type == 0x99) WriteAPPFloat(page, row);

    // The value is read back by type and instance 1 and formatted with QString::number, so a float
    // 3.25 compares as "3.25" and a clamped 50 as "10".
    if (c.written == nullptr) {
        EXPECT_EQ(envs, before);
    } else {
        const QString read = c.type == 0x90 ? QString::number(GetAPPInt16(envs.data(), c.type, 1))
                             : c.type == 0x97
                                 ? QString::number(GetAPPInt32(envs.data(), c.type, 1))
                                 : QString::number(GetAPPFloat(envs.data(), c.type, 1));
        EXPECT_EQ(read, QString::fromUtf8(c.written));
    }
    EXPECT_EQ(shownText(), QString::fromUtf8(c.shownAfter));
    EXPECT_EQ(row->invalid, c.invalidAfter);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ByType, NumericRows, ::testing::Values(
    NumericCase{"LimitsMarkAndBound", 0x90, Le16(0), Cat(Le16(1), Le16(10)), "",
                0, -1, "0", 1, Act::Type, "50", "10", "10", 0},
    NumericCase{"NoExtraBytesMeansZeroLimits", 0x90, Le16(5), {}, "",
                0, -1, "5", 1, Act::Type, "7", "0", "0", 0},
    NumericCase{"SixteenBitsUnsigned", 0x90, Le16(65535), Cat(Le16(0), Le16(65535)), "",
                0, -1, "65535", 0, Act::Type, "-3", "0", "0", 0},
    NumericCase{"ThirtyTwoBitsSigned", 0x97, Le32(0), Cat(Le32(-5), Le32(5)), "",
                0, -1, "0", 0, Act::Type, "-3", "-3", "-3", 0},
    NumericCase{"TypedTextSaturates", 0x97, Le32(0), Cat(Le32(INT32_MIN), Le32(INT32_MAX)), "",
                0, -1, "0", 0, Act::Type, "99999999999", "2147483647", "2147483647", 0},
    NumericCase{"FixedLabels", 0x90, Le16(1), Cat(Le16(0), Le16(1)), "Off:0,On:1",
                3, 1, "On", 0, Act::Choose, "0", "0", "Off", 0},
    NumericCase{"FreeLabelsShowTheNumber", 0x90, Le16(7), Cat(Le16(0), Le16(10)), "*,Low:1,High:2",
                4, -1, "7", 0, Act::Type, "12", "10", "10", 0},
    NumericCase{"FreeLabelsChosen", 0x90, Le16(7), Cat(Le16(0), Le16(10)), "*,Low:1,High:2",
                4, -1, "7", 0, Act::Choose, "1", "2", "High", 0},
    NumericCase{"LastFieldMatches", 0x90, Le16(2), Cat(Le16(0), Le16(10)), "1,2,2",
                1, 2, "2", 0, Act::Choose, "0", "1", "1", 0},
    NumericCase{"FreePlainShowsTheValue", 0x90, Le16(2), Cat(Le16(0), Le16(10)), "*,1,2",
                2, -1, "2", 0, Act::Type, "4x", "4", "4x", 0},
    NumericCase{"MixedFieldWithoutColonWritesNothing", 0x90, Le16(1), Cat(Le16(0), Le16(9)),
                "Off:0,x,On:1", 3, 2, "On", 0, Act::Choose, "1", nullptr, "x", 0},
    NumericCase{"FixedWithoutMatchIsInvalid", 0x90, Le16(5), Cat(Le16(0), Le16(9)), "1,2",
                1, -1, "", 1, Act::None, "", nullptr, "", 1},
    NumericCase{"FixedLabelsWithoutSelectionWriteNothing", 0x90, Le16(5), Cat(Le16(0), Le16(9)),
                "Off:0,On:1", 3, -1, "", 1, Act::None, "", nullptr, "", 1},
    NumericCase{"FloatEdit", 0x99, F32(2.5f), Cat(F32(0.0f), F32(10.0f)), "",
                0, -1, "2.5", 0, Act::Type, "3.25", "3.25", "3.25", 0},
    NumericCase{"FloatNanIsNoNumber", 0x99, F32(2.5f), Cat(F32(1.0f), F32(10.0f)), "",
                0, -1, "2.5", 0, Act::Type, "nan", "1", "1", 0},
    NumericCase{"FloatBeyondRangeIsLimited", 0x99, F32(2.5f), Cat(F32(0.0f), F32(10.0f)), "",
                0, -1, "2.5", 0, Act::Type, "1e60", "10", "10", 0},
    NumericCase{"FloatOutsideLimits", 0x99, F32(0.5f), Cat(F32(1.0f), F32(2.0f)), "",
                0, -1, "0.5", 1, Act::Type, "1.5", "1.5", "1.5", 0},
    NumericCase{"FloatLabels", 0x99, F32(2.0f), Cat(F32(0.0f), F32(10.0f)), "*,Slow:0.5,Fast:2",
                4, 1, "Fast", 0, Act::Choose, "0", "0.5", "Slow", 0},
    NumericCase{"FloatFixedWithoutSelection", 0x99, F32(3.0f), Cat(F32(0.0f), F32(10.0f)), "1,2",
                1, -1, "", 1, Act::None, "", nullptr, "", 1}),
    [](const ::testing::TestParamInfo<NumericCase>& param) { return std::string(param.param.name); });
// clang-format on

}  // namespace
}  // namespace mxbeacon
