// The flag, text, binary, hidden-text, comma-list and serial-port rows: what a definition and a
// stored value build, and what an edit writes back into the device settings block.

#include <gtest/gtest.h>

#include <ostream>

#include "settings/general/app_tree.h"
#include "settings/general/serial_rows.h"
#include "settings/general/text_rows.h"
#include "tests/general/general_rows_fixture.h"

namespace mxbeacon {
namespace {

using namespace generaltest;

// How a case drives its row: Type puts the input text into an edit or combo row, Choose selects
// the combo entry whose index the input spells, and Commit changes nothing, so only the apply call
// runs.
enum class TextAct { Type, Choose, Commit };

// One row case: a definition and a stored value go in, the subtree picture is checked, one row is
// edited, and both the block and the picture are checked again.
struct TextCase {
    const char* name;
    std::uint8_t type;
    int size;  // the definition's value area V
    std::uint8_t flag;
    const char* option;
    Bytes stored;  // the stored value area; empty: the setting is not in the block
    const char* built;
    int row;  // pre-order index of the edited row
    TextAct act;
    const char* input;
    const char* storedAfter;  // the used text; null: the block is unchanged
    const char* after;
};

// Lets gtest name a failing case by its name instead of printing every field of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class TextRows : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRows, BuildShowAndWrite) {
    const TextCase& c = GetParam();
    std::vector<Bytes> items;
    // An empty stored area leaves the block without the setting. TextAbsentFromTheBlock relies on
    // this: the row still builds and accepts "x", but nothing is written.
    if (!c.stored.empty()) items.push_back(blocktest::Setting(c.type, 1, c.stored));
    Bytes envs = blocktest::InBuffer(blocktest::Block("eVnS", items));
    // A full copy of the buffer, so a case with a null storedAfter can prove that no byte changed.
    const Bytes before = envs;
    // The definition's area holds an empty text of c.size bytes with c.flag. The label is "List"
    // for 0xFB and "Name" otherwise, matching the start of each expected picture.
    const auto item = Definition(c.type, 1, TextArea("", static_cast<std::size_t>(c.size), c.flag),
                                 c.type == 0xFB ? "List" : "Name", c.option);

    PropTreeModel tree;
    GeneralRowsTarget page{&tree, envs.data()};
    // The builder is chosen by type: 0x92 text, 0x93 binary, 0x9B hidden. Any other type goes to
    // the list builder, and in the table that is only 0xFB.
    CPropTreeItem* made = c.type == 0x92   ? AddAPPAsciiItem(page, *item, nullptr)
                          : c.type == 0x93 ? AddAPPBinaryItem(page, *item, nullptr)
                          : c.type == 0x9B ? AddAPPHiddenItem(page, *item, nullptr)
                                           : AddAPPListItem(page, *item, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(SubtreePicture(*made), QString::fromUtf8(c.built));

    // Index 0 is the built item itself. In HiddenWithRetype, index 2 is the second hidden row, the
    // retype field.
    CPropTreeItem* row = NthRow(made, c.row);
    ASSERT_NE(row, nullptr);
    const QString input = QString::fromUtf8(c.input);
    // A row is either an edit or a combo, so at most one of these casts succeeds, and Type writes
    // into whichever kind it is.
    auto* edit = dynamic_cast<CPropTreeItemEdit*>(row);
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(row);
    if (c.act == TextAct::Type && edit != nullptr) edit->valueText = input;
    if (c.act == TextAct::Type && combo != nullptr) combo->SetValueText(input);
    // The input is read as a combo index. In TextFixedCombo, "0" picks "a" from "{a/(b)}", so the
    // used text becomes "a".
    if (c.act == TextAct::Choose) combo->SetValue(input.toInt());
    // Every act ends here, so a Commit case shows what applying an untouched row writes. In
    // TextUsedLengthBeyondTheRoom it writes "abcdefgh" back, because the stored used length of 500
    // exceeds the room.
    ApplyAPPItemChanged(page, row);

    if (c.storedAfter == nullptr) {
        EXPECT_EQ(envs, before);
    } else {
        // Only the used text is compared. The length check below also holds the 16-bit value at
        // byte 4 of the buffer to its old value, so a changed text must not alter it.
        EXPECT_EQ(StoredText(envs, c.type, 1), std::string(c.storedAfter));
        EXPECT_TRUE(blocktest::Le16(envs.data() + 4) == blocktest::Le16(before.data() + 4));
    }
    // The picture after the apply shows what the rows display. It can differ from the stored text:
    // in BinaryCutToTheRoom the row keeps "1122334455" while only four bytes are stored.
    EXPECT_EQ(SubtreePicture(*made), QString::fromUtf8(c.after));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ByType, TextRows, ::testing::Values(
    TextCase{"TextEdit", 0x92, 12, 0, "", TextArea("hello", 12),
             "Name=hello<8", 0, TextAct::Type, "hi", "hi", "Name=hi<8"},
    TextCase{"TextCutAtACharacter", 0x92, 12, 0, "", TextArea("hello", 12),
             "Name=hello<8", 0, TextAct::Type, "안녕하세요", "안녕", "Name=안녕<8"},
    TextCase{"TextEmptyKeepsTheMark", 0x92, 12, 0, "", TextArea("", 12),
             "Name=<8", 0, TextAct::Type, "", "", "Name=<8"},
    TextCase{"TextFixedCombo", 0x92, 12, 0, "a,b,", TextArea("b", 12),
             "Name=b{a/(b)}", 0, TextAct::Choose, "0", "a", "Name=a{(a)/b}"},
    TextCase{"TextFixedComboWithoutMatch", 0x92, 12, 0, "a,b", TextArea("c", 12),
             "Name={a/b}!", 0, TextAct::Commit, "", nullptr, "Name={a/b}!"},
    TextCase{"TextFreeComboShowsTheStoredText", 0x92, 12, 0, "*,x,y", TextArea("x", 12),
             "Name=x{x/y}", 0, TextAct::Type, "0123456789", "01234567", "Name=01234567{x/y}"},
    TextCase{"TextDefinitionTooSmall", 0x92, 3, 0, "", TextArea("ab", 12),
             "Name#", 0, TextAct::Commit, "", nullptr, "Name#"},
    TextCase{"TextStoredAreaTooSmall", 0x92, 12, 0, "", Bytes{'a', 'b'},
             "Name=<8", 0, TextAct::Type, "x", nullptr, "Name=x<8"},
    TextCase{"TextUsedLengthBeyondTheRoom", 0x92, 12, 0, "", TextArea("abcdefghij", 12, 0, 500),
             "Name=abcdefgh<8", 0, TextAct::Commit, "", "abcdefgh", "Name=abcdefgh<8"},
    TextCase{"TextRoomOfTheSmallerArea", 0x92, 8, 0, "", TextArea("abcdefgh", 12),
             "Name=abcd<4", 0, TextAct::Commit, "", "abcd", "Name=abcd<4"},
    TextCase{"TextAbsentFromTheBlock", 0x92, 12, 0, "", {},
             "Name=<8", 0, TextAct::Type, "x", nullptr, "Name=x<8"},
    TextCase{"Binary", 0x93, 12, 0, "", TextArea("\x01\xab", 12),
             "Name=01ab<16", 0, TextAct::Type, "abc", "\x0a\xbc", "Name=abc<16"},
    TextCase{"BinaryCutToTheRoom", 0x93, 8, 0, "", TextArea("", 8),
             "Name=<8", 0, TextAct::Type, "1122334455", "\x11\x22\x33\x44", "Name=1122334455<8"},
    TextCase{"BinaryTooSmall", 0x93, 2, 0, "", TextArea("", 8),
             "Name#", 0, TextAct::Commit, "", nullptr, "Name#"},
    TextCase{"HiddenWithRetype", 0x9B, 12, 3, "", TextArea("pw", 12),
             "Name ([x]Hide=pw<8*; [x]Hide=pw<8*)", 2, TextAct::Type, "secret-longer", "secret-l",
             "Name ([x]Hide=pw<8*; [x]Hide=secret-l<8*)"},
    TextCase{"HiddenShown", 0x9B, 12, 0, "", TextArea("pw", 12),
             "Name (=pw<8)", 1, TextAct::Type, "x", "x", "Name (=x<8)"},
    TextCase{"HiddenTooSmall", 0x9B, 3, 3, "", TextArea("pw", 12),
             "Name#", 0, TextAct::Commit, "", nullptr, "Name#"},
    TextCase{"ListRoomPerField", 0xFB, 20, 3, "", TextArea("abc,de,f", 20),
             "List (0=abc<11; 1=de<10; 2=f<9)", 3, TextAct::Type, "fg", "abc,de,fg",
             "List (0=abc<10; 1=de<9; 2=fg<9)"},
    TextCase{"ListFullDisablesAnEmptyField", 0xFB, 20, 3, "A,B,C", TextArea("abc,,f", 20),
             "List (A=abc<13; B=<10; C=f<11)", 3, TextAct::Type, "fghijklmnop", "abc,,fghijklmnop",
             "List (A=abc<3; B=<0#; C=fghijklmnop<11)"},
    TextCase{"ListCutAtACharacter", 0xFB, 12, 2, "", TextArea("", 12),
             "List (0=<8; 1=<8)", 1, TextAct::Type, "가나다", "가나", "List (0=가나<8; 1=<6)"},
    TextCase{"ListCountFromTheLowSixBits", 0xFB, 12, 0xC1, "", TextArea("a,b", 12),
             "List (0=a<6)", 1, TextAct::Commit, "", "a", "List (0=a<8)"},
    TextCase{"ListTooSmall", 0xFB, 3, 3, "", TextArea("a", 12),
             "List#", 0, TextAct::Commit, "", nullptr, "List#"}),
    [](const ::testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });
// clang-format on

struct FlagCase {
    // Comma-separated fields, one per bit. "Name:a|b" makes a combo row.
    const char* option;
    // The 16-bit flag value, stored low byte first in the setting's four bytes.
    std::uint16_t stored;
    const char* built;
    int row;      // pre-order index of the changed row
    TextAct act;  // Type: toggle the check box; Choose: the entry
    // The combo index for Choose. As the first two cases show, index 0 clears the field's bit and
    // index 1 sets it.
    int choice;
    std::uint16_t storedAfter;
};

// Worked example: stored 3 shows Enable checked and Mode on Fast. Toggling row 1 clears bit 0,
// giving 2. Choosing entry 0 on row 2 clears bit 1, giving 1. With the option "B:Fast", the combo
// gets an empty first entry, so choosing 0 clears bit 1 of 2, giving 0.
TEST(FlagRows, OneRowPerBit) {
    const FlagCase cases[] = {
        {"Enable,Mode:Slow|Fast", 3, "Name ([x]Enable; Mode=Fast{Slow/(Fast)})", 1, TextAct::Type,
         0, 2},
        {"Enable,Mode:Slow|Fast", 3, "Name ([x]Enable; Mode=Fast{Slow/(Fast)})", 2, TextAct::Choose,
         0, 1},
        {"A,B:Fast", 2, "Name ([ ]A; B=Fast{/(Fast)})", 2, TextAct::Choose, 0, 0},
        {"A,B:x|y|z", 0, "Name ([ ]A; B=x{(x)/y|z})", 1, TextAct::Type, 0, 1},
        {"A,", 0, "Name ([ ]A)", 1, TextAct::Type, 0, 1},  // a final ',' opens no field
        {",", 1, "Name ([x])", 1, TextAct::Type, 0, 0},
        {"", 0xFFFF, "Name", 0, TextAct::Commit, 0, 0xFFFF},
        // Only bits 0 to 15 exist: the seventeenth field shows a clear bit and writes nothing.
        {"0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,g", 0xFFFF,
         "Name ([x]0; [x]1; [x]2; [x]3; [x]4; [x]5; [x]6; [x]7; [x]8; [x]9; [x]a; [x]b; [x]c; "
         "[x]d; [x]e; [x]f; [ ]g)",
         17, TextAct::Type, 0, 0xFFFF},
    };
    // A plain loop rather than a parameter suite, so each expectation names its option string to
    // tell the cases apart.
    for (const FlagCase& c : cases) {
        Bytes envs = blocktest::InBuffer(blocktest::Block(
            "eVnS", {blocktest::Setting(0x91, 4,
                                        {static_cast<std::uint8_t>(c.stored),
                                         static_cast<std::uint8_t>(c.stored >> 8), 0, 0})}));
        // The definition's own four bytes are zero; the shown and written bits come only from the
        // stored setting.
        const auto item = Definition(0x91, 4, {0, 0, 0, 0}, "Name", c.option);
        PropTreeModel tree;
        GeneralRowsTarget page{&tree, envs.data()};
        CPropTreeItem* header = AddAPPBoolItem(page, *item, nullptr);
        EXPECT_EQ(SubtreePicture(*header), QString::fromUtf8(c.built)) << c.option;
        CPropTreeItem* row = NthRow(header, c.row);
        ASSERT_NE(row, nullptr) << c.option;
        // Type toggles the check box and applies it as a check change. Choose applies it as a
        // value change. Commit applies nothing, so storedAfter has to equal stored.
        if (c.act == TextAct::Type) {
            row->SetChecked(!row->IsChecked());
            ApplyAPPItemChecked(page, row);
        } else if (c.act == TextAct::Choose) {
            dynamic_cast<CPropTreeItemCombo*>(row)->SetValue(c.choice);
            ApplyAPPItemChanged(page, row);
        }
        EXPECT_EQ(GetAPPBool(envs.data(), 0x91, 4), c.storedAfter) << c.option;
    }
}

// Value bytes 4 to 7 of a serial port: codes, supported types and flow capabilities.
Bytes UartArea(int baud, int stop, int dataBits, int parity, int type, int flow, int types,
               int capabilities) {
    // Bytes 0 to 3 take the baud rate as it lies in memory. Byte 4 packs stop bits into bits 0 to
    // 1, the data code into bits 2 to 4 and parity into bits 5 to 7. Byte 5 packs the type into
    // bits 2 to 4 and flow into bits 5 to 7. Byte 6 has the types nibble low and the capabilities
    // high. Example: stop 2, data 3, parity 1 gives 2|12|32 = 0x2E.
    Bytes area(8, 0);
    std::memcpy(area.data(), &baud, 4);
    area[4] = static_cast<std::uint8_t>(stop | dataBits << 2 | parity << 5);
    area[5] = static_cast<std::uint8_t>(type << 2 | flow << 5);
    area[6] = static_cast<std::uint8_t>(types | capabilities << 4);
    return area;
}

// As the cases show, capability bit 0 brings RTS/CTS, bit 1 DTR/DSR and bit 2 XON/XOFF. Types 0
// and 1 offer whichever of these are present, type 2 only XON/XOFF, and types 3 and 7 only NONE.
TEST(FlowControlList, ByTypeAndCapabilities) {
    const struct {
        int capabilities, type;
        const char* list;
    } cases[] = {
        {7, 0, "NONE/RTS/CTS/XON/XOFF/DTR/DSR"},
        {7, 1, "NONE/RTS/CTS/XON/XOFF/DTR/DSR"},
        {2, 1, "NONE/DTR/DSR"},
        {5, 0, "NONE/RTS/CTS/XON/XOFF"},
        {7, 2, "NONE/XON/XOFF"},
        {3, 2, "NONE"},
        {7, 3, "NONE"},
        {7, 7, "NONE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildFlowControlList(c.capabilities, c.type).join(u'/'),
                  QString::fromLatin1(c.list))
            << c.capabilities << " " << c.type;
    }
}

// The stored byte 5 is 3<<2 | 1<<5 = 0x2C: RS-485 with flow code 1.
TEST(SerialPortRows, ShowTheCodesAndWriteEachField) {
    // RS-485 with flow code 1 (which RS-485 does not offer), 9600 baud, 8 data bits, 2 stop bits,
    // even parity; every type supported, every flow capability.
    Bytes envs = blocktest::InBuffer(blocktest::Block(
        "eVnS", {blocktest::Setting(0xFC, 1, UartArea(9600, 2, 3, 1, 3, 1, 0xF, 7))}));
    const auto item = Definition(0xFC, 1, Bytes(8, 0), "Port");
    PropTreeModel tree;
    GeneralRowsTarget page{&tree, envs.data()};
    CPropTreeItem* header = AddAPPUartItem(page, *item, nullptr);
    // RS-485 offers only NONE, so the stored flow code 1 matches no entry. The row then shows the
    // same "!" mark as TextFixedComboWithoutMatch.
    EXPECT_EQ(SubtreePicture(*header),
              "Port (Serial Type=RS-485{TTL/RS-232/RS-422/(RS-485)}; "
              "Baudrate=9600{1200/2400/4800/9600/14400/19200/38400/57600/115200}; "
              "Parity=EVEN{NONE/(EVEN)/ODD/MARK/SPACE}; Data Bits=8{7/(8)}; Stop Bits=2{1/(2)}; "
              "Flow Control={NONE}!)");
    EXPECT_EQ(header->summary, 1);
    // The summary leaves the flow part empty, since the stored flow has no name in the list.
    EXPECT_EQ(header->summaryText, "RS-485 9600 EVEN 8 2 ");

    // Reads the setting back. The second word is masked to its low 16 bits, where the expected
    // values carry byte 5 over byte 4 as UartArea packs them.
    auto uart = [&] {
        std::uint32_t words[2] = {};
        GetAPPUART(envs.data(), 0xFC, 1, words);
        return std::pair<std::uint32_t, std::uint32_t>(words[0], words[1] & 0xFFFF);
    };
    // Rows in pre-order: 1 type, 2 baud, 3 parity, 4 data bits, 5 stop bits, 6 flow control.
    auto combo = [&](int n) { return dynamic_cast<CPropTreeItemCombo*>(NthRow(header, n)); };

    // The type chosen again writes nothing.
    const Bytes before = envs;
    // Index 3 is RS-485, the type already stored.
    combo(1)->SetValue(3);
    ApplyAPPItemChanged(page, combo(1));
    EXPECT_EQ(envs, before);

    // RS-232 refills the flow list, selects NONE and writes flow code 0.
    combo(1)->SetValue(1);
    ApplyAPPItemChanged(page, combo(1));
    // The flow list for RS-232 with every capability now holds all pairs again, with NONE
    // selected.
    EXPECT_EQ(Picture(*combo(6)), "Flow Control=NONE{(NONE)/RTS/CTS/XON/XOFF/DTR/DSR}");
    EXPECT_EQ(uart().second, 0x042Eu);  // type 1, flow 0; stop 2, data 3, parity 1 kept
    // The flow part of the summary is filled once the flow code has a name.
    EXPECT_EQ(header->summaryText, "RS-232 9600 EVEN 8 2 NONE");

    const struct {
        int row;
        TextAct act;
        const char* input;
        std::uint32_t baud, line;
    } steps[] = {
        {6, TextAct::Choose, "3", 9600, 0x642E},      // DTR/DSR: flow 3
        {2, TextAct::Type, "57600x", 57600, 0x642E},  // the number the text starts with
        {3, TextAct::Choose, "4", 57600, 0x648E},     // SPACE: parity 4
        {4, TextAct::Choose, "0", 57600, 0x648A},     // 7 data bits: code 2
        {5, TextAct::Choose, "0", 57600, 0x6488},     // 1 stop bit: code 0
        {4, TextAct::Choose, "-1", 57600, 0x6488},    // a fixed list left without a choice
        {6, TextAct::Choose, "-1", 57600, 0x6488},
    };
    // The steps run in order on one block, so each expected line value builds on the step before.
    // For example, SPACE sets parity bits 5 to 7 to 4, which turns 0x642E into 0x648E. Choosing -1
    // writes nothing.
    for (const auto& s : steps) {
        CPropTreeItemCombo* row = combo(s.row);
        if (s.act == TextAct::Choose) row->SetValue(QString::fromLatin1(s.input).toInt());
        if (s.act == TextAct::Type) row->SetValueText(QString::fromLatin1(s.input));
        ApplyAPPItemChanged(page, row);
        EXPECT_EQ(uart().first, s.baud) << s.row << " " << s.input;
        EXPECT_EQ(uart().second, s.line) << s.row << " " << s.input;
    }
}

}  // namespace
}  // namespace mxbeacon
