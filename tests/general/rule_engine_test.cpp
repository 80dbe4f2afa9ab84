// The General page's rule engine on headless trees: the statements' grammar and operators, the
// run's order and marks, groups and flag settings, label combos in range rules, bounds beyond the
// float range, the locale, and the indexed engine against a literal walk on random trees.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "settings/general/item_rules.h"
#include "settings/general/number_text.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_model.h"
#include "tests/general/literal_rule_walk.h"

namespace mxbeacon {
namespace {

// Sets the id before the tree takes the row and returns the row with its own type, so callers can
// fill in kind-specific fields.
template <class Item>
Item* AddRow(PropTreeModel& tree, CPropTreeItem* parent, std::uint8_t type, std::uint8_t instance,
             Item* item) {
    item->type = type;
    item->instance = instance;
    tree.AddItem(item, parent);
    return item;
}

// A row with no value, used for the root, groups (0xFD), flag settings (0x91) and check boxes.
CPropTreeItem* Plain(PropTreeModel& tree, CPropTreeItem* parent, std::uint8_t type,
                     std::uint8_t instance) {
    return AddRow(tree, parent, type, instance, new CPropTreeItem);
}

// A row of type 0x90 and instance 1 is the one rules write as $0190: two hex digits of instance,
// then two of type.
CPropTreeItemEdit* IntEdit(PropTreeModel& tree, CPropTreeItem* parent, std::uint8_t instance,
                           const char* value, std::uint8_t type = 0x90) {
    auto* edit = AddRow(tree, parent, type, instance, new CPropTreeItemEdit);
    edit->editKind = kEditInteger;
    edit->valueText = QString::fromUtf8(value);
    return edit;
}

// Leaves editKind at its default; used for float (0x99) and text (0x92) rows.
CPropTreeItemEdit* TextEdit(PropTreeModel& tree, CPropTreeItem* parent, std::uint8_t type,
                            std::uint8_t instance, const char* value) {
    auto* edit = AddRow(tree, parent, type, instance, new CPropTreeItemEdit);
    edit->valueText = QString::fromUtf8(value);
    return edit;
}

// Always type 0x90; the kind and option text decide how its shown label reads as a number.
CPropTreeItemCombo* Combo(PropTreeModel& tree, CPropTreeItem* parent, std::uint8_t instance,
                          int kind, const char* option, const char* shown) {
    auto* combo = AddRow(tree, parent, 0x90, instance, new CPropTreeItemCombo);
    combo->comboKind = kind;
    combo->optionText = QString::fromUtf8(option);
    combo->valueText = QString::fromUtf8(shown);
    return combo;
}

// A plain row has no text and is left as it is.
void SetText(CPropTreeItem* row, const char* text) {
    if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row))
        edit->valueText = QString::fromUtf8(text);
    if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(row)) {
        combo->valueText = QString::fromUtf8(text);
    }
}

// The rows every case of the table can refer to, under the root row FE FE.
struct RuleFixture {
    PropTreeModel tree;
    // The top-level row FE FE that every fixture row hangs under.
    CPropTreeItem* top = Plain(tree, nullptr, 0xFE, 0xFE);
    CPropTreeItemEdit* ref = IntEdit(tree, top, 1, "1");       // $0190
    CPropTreeItemEdit* owner = IntEdit(tree, top, 2, "12");    // $0290
    CPropTreeItemEdit* lower = IntEdit(tree, top, 3, "3");     // $0390
    CPropTreeItemEdit* upper = IntEdit(tree, top, 4, "8");     // $0490
    CPropTreeItemEdit* tenth = IntEdit(tree, top, 0x0a, "1");  // $0a90
    // $0790 shows "High", whose number in its options is 20.
    CPropTreeItemCombo* fixedLabels = Combo(tree, top, 7, 3, "Off:0,On:1,High:20", "High");
    // $0890 is free-labelled and shows "Low", numbered 1.
    CPropTreeItemCombo* freeLabels = Combo(tree, top, 8, 4, "*,Low:1,High:20", "Low");
    // $0990 is a free plain combo holding a typed "12" that none of its fields carries.
    CPropTreeItemCombo* freePlain = Combo(tree, top, 9, 2, "*,1,5", "12");
    CPropTreeItemEdit* real = TextEdit(tree, top, 0x99, 1, "2.25");  // $0199

    // Looks the row up by walking from the model's root.
    CPropTreeItem* Row(std::uint8_t type, std::uint8_t instance) {
        return FindItemById(&tree.Root(), type, instance);
    }
};

// One statement run on one owner row, with the owner's flags and marks before and after; the owner
// defaults to $0290.
struct RuleCase {
    const char* rule;
    const char* ref;         // the value of $0190
    const char* ownerValue;  // the owner's value text
    int expectDisabled;
    int expectRange;
    int expectInvalid = 0;
    std::uint8_t ownerType = 0x90;
    std::uint8_t ownerInstance = 2;
    int startDisabled = 0;
    int startInvalid = 0;
    int startRange = 1;  // every run resets it first
};

// Names a failing case by its rule text and the two values it reads.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << '"' << c.rule << "\" with $0190 = " << c.ref << ", owner = " << c.ownerValue;
}

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

// Sets $0190 and the owner's text, then presets its disabled flag, invalid mark and range mark, so
// a case can show that a run clears what it finds set.
TEST_P(RuleTable, GivesTheOwnersFlagsAndMarks) {
    const RuleCase& c = GetParam();
    RuleFixture f;
    f.ref->valueText = QString::fromUtf8(c.ref);
    CPropTreeItem* owner = f.Row(c.ownerType, c.ownerInstance);
    ASSERT_NE(owner, nullptr);
    SetText(owner, c.ownerValue);
    // A preset disable lets a false condition prove that the run enables the row again.
    if (c.startDisabled) owner->flags |= PIF_DISABLED;
    owner->invalid = c.startInvalid;
    owner->rangeMark = c.startRange;

    ItemRules rules;
    rules.Append(c.ownerType, c.ownerInstance, QString::fromUtf8(c.rule));
    // One run over the whole tree; only the owner's flag and marks are checked.
    RunItemRules(rules, f.tree.Root());
    EXPECT_EQ(owner->IsDisabled() ? 1 : 0, c.expectDisabled);
    EXPECT_EQ(owner->rangeMark, c.expectRange);
    EXPECT_EQ(owner->invalid, c.expectInvalid);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Statements, RuleTable, ::testing::Values(
    // One action does the opposite when its condition is false.
    RuleCase{"$0190 eq 1 ? disable", "1", "12", 1, 0},
    RuleCase{"$0190 eq 1 ? disable", "2", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 eq 1 ? enable : disable", "1", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 eq 1 ? enable : disable", "2", "12", 1, 0},
    RuleCase{"$0190 ne 1 ? disable", "2", "12", 1, 0},
    // Texts, not numbers: 10 comes before 5.
    RuleCase{"$0190 gt 5 ? disable", "10", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 gt 5 ? disable", "6", "12", 1, 0},
    RuleCase{"$0190 lt 5 ? disable", "10", "12", 1, 0},
    RuleCase{"$0190 in 1 5 ? disable", "3", "12", 1, 0},
    RuleCase{"$0190 in 1 5 ? disable", "10", "12", 1, 0},
    RuleCase{"$0190 in 1 5 ? disable", "1", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 in 1 5 ? disable", "5", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 out 1 5 ? disable", "0", "12", 1, 0},
    RuleCase{"$0190 out 1 5 ? disable", "6", "12", 1, 0},
    RuleCase{"$0190 out 1 5 ? disable", "1", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 out 1 5 ? disable", "5", "12", 0, 0, 0, 0x90, 2, 1},
    // Bit numbers wrap modulo 32, negative ones into 0..31 too.
    RuleCase{"$0190 bit 2 ? disable", "4", "12", 1, 0},
    RuleCase{"$0190 bit 2 ? disable", "3", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0190 bit 34 ? disable", "4", "12", 1, 0},
    RuleCase{"$0190 bit -30 ? disable", "4", "12", 1, 0},
    RuleCase{"$0190 bit -1 ? disable", "-2147483648", "12", 1, 0},
    RuleCase{"$0190 bit -34 ? disable", "2147483647", "12", 1, 0},
    RuleCase{"$0190 bit -33 ? disable", "2147483647", "12", 0, 0, 0, 0x90, 2, 1},
    // An unknown or empty operator is true.
    RuleCase{"$0190 is 7 ? disable", "1", "12", 1, 0},
    RuleCase{"$0190  7 ? disable", "1", "12", 1, 0},
    // Range actions.
    RuleCase{"1 ? max 10", "1", "12", 0, 1},
    RuleCase{"1 ? max 10", "1", "10", 0, 0},
    RuleCase{"max 10", "1", "12", 0, 0, 0, 0x90, 2, 1},  // no '?': enable only
    RuleCase{"$0190 eq 1 ? enable : max 10, 1 ? min 5", "2", "12", 0, 1},
    RuleCase{"1 ? minmax $0390 $0490", "1", "12", 0, 1},
    RuleCase{"1 ? minmax $0390 $0490", "1", "5", 0, 0},
    RuleCase{"1 ? minmax $0390 $0490", "1", "2", 0, 1},
    RuleCase{"1 ? min 12", "1", "12", 0, 0},
    // A bound beyond the float range saturates.
    RuleCase{"1 ? max 1e60", "1", "12", 0, 0},
    RuleCase{"1 ? min 1e60", "1", "12", 0, 1},
    RuleCase{"1 ? min -1e60", "1", "12", 0, 0},
    // A bound that is no number counts as 0; a missing row reads empty.
    RuleCase{"1 ? min abc", "1", "12", 0, 0},
    RuleCase{"1 ? min $7790", "1", "-1", 0, 1},
    RuleCase{"$7790 eq 1 ? disable", "1", "12", 0, 0, 0, 0x90, 2, 1},
    // Upper-case digits never match: $0a90 holds 1, $0A90 reads empty.
    RuleCase{"$0A90 eq 1 ? disable", "1", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"$0a90 eq 1 ? disable", "1", "12", 1, 0},
    // Lists: only a list sets or clears the invalid mark, and it has no opposite.
    RuleCase{"$0190 eq 1 ? list 1 2 3", "1", "4", 0, 0, 1},
    RuleCase{"$0190 eq 1 ? list 1 2 3", "1", "2", 0, 0, 0, 0x90, 2, 0, 1},
    RuleCase{"$0190 eq 1 ? list 1 2 3", "2", "4", 0, 0, 1, 0x90, 2, 0, 1},
    RuleCase{"$0190 eq 1 ? list 1 2 3", "2", "4", 0, 0, 0},
    RuleCase{"1 ? max 10, 1 ? list 12", "1", "12", 0, 1, 0},
    // Constant conditions.
    RuleCase{"0 ? disable", "1", "12", 0, 0, 0, 0x90, 2, 1},
    RuleCase{"1 ? disable, 1 ? enable", "1", "12", 1, 0},
    RuleCase{"1 ? max 10, 1 ? disable", "1", "12", 0, 1},  // only the first true statement acts
    // A trailing comma is an empty, true statement that enables.
    RuleCase{"$0190 eq 9 ? max 1,", "1", "12", 0, 0, 0, 0x90, 2, 1},
    // A disable ends the entry even when its condition is false.
    RuleCase{"$0190 eq 1 ? enable, 1 ? max 1", "2", "12", 1, 0},
    // Label combos bound by their labels' numbers; a typed number in a free one is itself.
    RuleCase{"1 ? max 10", "1", "High", 0, 1, 0, 0x90, 7},
    RuleCase{"1 ? max 10", "1", "On", 0, 0, 0, 0x90, 7},
    RuleCase{"1 ? min 5", "1", "Low", 0, 1, 0, 0x90, 8},
    RuleCase{"1 ? max 10", "1", "15", 0, 1, 0, 0x90, 8},
    RuleCase{"1 ? max 10", "1", "12", 0, 1, 0, 0x90, 9},
    RuleCase{"$0190 eq 1 ? list 1 20", "1", "High", 0, 0, 0, 0x90, 7, 0, 1},
    // A float row: "nan" is no violation, a decimal point reads as one.
    RuleCase{"1 ? max 10", "1", "nan", 0, 0, 0, 0x99, 1},
    RuleCase{"1 ? min 2.5", "1", "2.25", 0, 1, 0, 0x99, 1},
    RuleCase{"1 ? max $0390", "1", "3.5", 0, 1, 0, 0x99, 1}));
// clang-format on

TEST(RuleEngine, ReadsReferencesByTheRowsKind) {
    RuleFixture f;
    CPropTreeItem* root = &f.tree.Root();
    // The collator the engine compares texts with, given here to the free functions that take it.
    const QCollator order = MakeRuleCollator();
    // A flag setting: a header row 0x91 with a checked check-box child of the same id. A reference
    // $0191 reads the header, which is empty.
    auto* flag = Plain(f.tree, f.top, 0x91, 1);
    auto* bit = Plain(f.tree, flag, 0x91, 1);
    bit->flags = PIF_CHECKBOX | PIF_CHECKED;
    // An unchecked check box of type 0x92 reads "0"; the text edit with id $0592 next to it reads
    // empty.
    auto* box = Plain(f.tree, f.top, 0x92, 4);
    box->flags = PIF_CHECKBOX;
    TextEdit(f.tree, f.top, 0x92, 5, "text");
    Combo(f.tree, f.top, 0x0b, 3, "x,On:1", "");  // an empty label finds the field without ':'

    const struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"0190", "1"},    {"0790", "20"}, {"0890", "1"}, {"0990", "12"},
        {"0199", "2.25"}, {"0191", ""},   {"0492", "0"}, {"0592", ""},
        {"0b90", "x"},    {"", ""},       {"7790", ""},  {"0A90", ""},
    };
    // Label combos answer their label's number ("High" gives 20, "Low" gives 1), the free plain
    // combo answers its typed text, and an empty, missing or upper-case id reads empty.
    for (const auto& c : cases) {
        EXPECT_EQ(GetItemValueText(root, QString::fromUtf8(c.id)), QString::fromUtf8(c.text))
            << c.id;
    }
    // A label that no field carries reads empty.
    f.fixedLabels->valueText = QStringLiteral("Medium");
    // No field carries "Medium", so the row reads empty rather than keeping the old number.
    EXPECT_EQ(GetItemValueText(root, u"0790"), QString());
    // The statement's words.
    EXPECT_EQ(GetRuleReference(u"$019 eq 1"), QStringLiteral("019"));
    EXPECT_EQ(GetRuleReference(u"$019012 eq 1"), QStringLiteral("0190"));
    EXPECT_EQ(GetRuleReference(u"0190 eq 1"), QString());
    // The second operand is the fourth word; when the statement is shorter it is empty.
    EXPECT_EQ(GetRuleOperand2(u"$0190 in 1 5"), QStringLiteral("5"));
    EXPECT_EQ(GetRuleOperand2(u"$0190 in 1"), QString());
    // A constant condition is read as is: "1" is true and "0" is false.
    EXPECT_TRUE(EvaluateRuleCondition(u"1 ?", u"", order));
    EXPECT_FALSE(EvaluateRuleCondition(u"0 ? enable", u"", order));
    // Unlike option texts, every comma here starts a field, so "a,,b," has four fields, an empty
    // one in the middle and one at the end.
    EXPECT_EQ(CountFields(u"a,,b,"), 4);
    // Blanks and tabs around a field are trimmed; an index past the last field gives an empty
    // string.
    EXPECT_EQ(GetTrimmedField(u"a, \tb ,c", 1), QStringLiteral("b"));
    EXPECT_EQ(GetTrimmedField(u"a,b", 2), QString());
}

// The action is the text after the first '?' up to the next '?', trimmed. A false condition takes
// the text after ':' up to the next ':' instead. Without either part, a false condition turns
// enable into disable and the reverse, while a range or list action gives nothing.
TEST(RuleEngine, ChoosesTheAction) {
    const struct {
        const char* statement;
        bool condition;
        const char* action;
    } cases[] = {
        {"", true, "enable"},
        {"", false, "disable"},
        {"$0190 eq 1", false, "disable"},
        {"$0190 eq 1 ? enable", false, "disable"},
        {"$0190 eq 1 ? disable", false, "enable"},
        {"$0190 eq 1 ? max 5", false, ""},
        {"$0190 eq 1 ?  max 5 ? min 3", true, "max 5"},
        {"$0190 eq 1 ? enable : max 5 : min 3", false, "max 5"},
        {"$0190 eq 1 ? enable :", false, ""},
        {"$0190 eq 1 ? : disable", true, ""},
        {"$0190 eq 1 ?", true, ""},
    };
    // The statement and the condition name a failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(GetRuleAction(QString::fromUtf8(c.statement), c.condition),
                  QString::fromUtf8(c.action))
            << c.statement << " " << c.condition;
    }
}

// A rule on the group disables every edit below it, through the nested group as well, but neither
// group row; the disable ends the entry, so the list and max statements leave deep's invalid mark
// at 1.
TEST(RuleEngine, GroupRulesReachEveryLeafBelowAndNothingElse) {
    RuleFixture f;
    auto* group = Plain(f.tree, f.top, 0xFD, 1);
    auto* leaf = IntEdit(f.tree, group, 5, "1");
    auto* sub = Plain(f.tree, group, 0xFD, 2);
    auto* deep = IntEdit(f.tree, sub, 6, "1");
    deep->invalid = 1;
    auto* flag = Plain(f.tree, f.top, 0x91, 1);
    auto* bit = Plain(f.tree, flag, 0x91, 1);
    bit->flags = PIF_CHECKBOX;

    ItemRules rules;
    rules.Append(0xFD, 1, u"$0190 eq 1 ? disable, 1 ? list 9, 1 ? max 0");
    // The rule with id 0x91, instance 1 disables the flag header, not its same-id check-box child.
    rules.Append(0x91, 1, u"$0191 eq  ? disable");  // a flag setting reads its header: empty
    RunItemRules(rules, f.tree.Root());
    EXPECT_TRUE(leaf->IsDisabled());
    EXPECT_TRUE(deep->IsDisabled());
    EXPECT_FALSE(group->IsDisabled());
    EXPECT_FALSE(sub->IsDisabled());
    EXPECT_EQ(deep->invalid, 1);
    EXPECT_EQ(group->invalid, 0);
    EXPECT_EQ(group->rangeMark, 0);
    EXPECT_TRUE(flag->IsDisabled());
    EXPECT_FALSE(bit->IsDisabled());

    // The false condition enables again; the list and max statements are then reached and do
    // nothing on a group.
    f.ref->valueText = QStringLiteral("2");
    // The run acts on the same tree after $0190 changes, without the rows being rebuilt.
    RunItemRules(rules, f.tree.Root());
    EXPECT_FALSE(leaf->IsDisabled());
    EXPECT_FALSE(deep->IsDisabled());
    EXPECT_EQ(group->invalid, 0);
    EXPECT_EQ(group->rangeMark, 0);
}

TEST(RuleEngine, AnEmptyMatchInsideASubtreeLetsTheSearchGoOnAfterIt) {
    PropTreeModel tree;
    auto* top = Plain(tree, nullptr, 0xFE, 0xFE);
    auto* first = Plain(tree, top, 0xFD, 1);
    TextEdit(tree, first, 0x99, 3, "");     // empty: the rest of this group is skipped
    TextEdit(tree, first, 0x99, 3, "1.5");  // never reached
    auto* second = Plain(tree, top, 0xFD, 2);
    TextEdit(tree, second, 0x99, 3, "7");
    // Searching goes on into the second group and finds "7" there.
    EXPECT_EQ(GetItemValueText(&tree.Root(), u"0399"), QStringLiteral("7"));

    // Directly under the root row the empty match ends the search of the whole tree.
    PropTreeModel flat;
    auto* row = Plain(flat, nullptr, 0xFE, 0xFE);
    TextEdit(flat, row, 0x99, 3, "");
    auto* group = Plain(flat, row, 0xFD, 1);
    TextEdit(flat, group, 0x99, 3, "7");
    EXPECT_EQ(GetItemValueText(&flat.Root(), u"0399"), QString());
    // A top-level match answers even when empty.
    PropTreeModel top2;
    TextEdit(top2, nullptr, 0x99, 3, "");
    TextEdit(top2, nullptr, 0x99, 3, "7");
    EXPECT_EQ(GetItemValueText(&top2.Root(), u"0399"), QString());

    // The indexed engine agrees on each: a rule on another row reads the same text.
    for (PropTreeModel* t : {&tree, &flat, &top2}) {
        // Each tree gets a top-level owner $0990; only in the first tree does $0399 read "7", so
        // only that owner ends up disabled.
        auto* owner = IntEdit(*t, nullptr, 9, "0");
        ItemRules rules;
        rules.Append(0x90, 9, u"$0399 eq 7 ? disable");
        RunItemRules(rules, t->Root());
        EXPECT_EQ(owner->IsDisabled(), t == &tree);
    }
}

TEST(RuleEngine, RuleTextsKeep511UnitsAndWholeCharacters) {
    ItemRules rules;
    // Entries longer than 511 UTF-16 units are cut to 511; the empty text in the fourth call adds
    // no entry.
    rules.Append(0x90, 1, QString(600, u'a'));
    rules.Append(0x90, 2, QString(510, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    // The expected sizes show the appended character takes two units: 510 plus two would be cut
    // inside the pair, so the whole character drops, while 509 plus two fits.
    rules.Append(0x90, 3, QString(509, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"));
    rules.Append(0x90, 4, QString());
    ASSERT_EQ(rules.Entries().size(), 3u);
    EXPECT_EQ(rules.Entries()[0].text.size(), 511);
    EXPECT_EQ(rules.Entries()[1].text, QString(510, u'a'));
    EXPECT_EQ(rules.Entries()[2].text.size(), 511);
    // Freeing leaves no entries, so the rules can be collected again.
    FreeItemRules(rules);
    EXPECT_TRUE(rules.Entries().empty());
}

TEST(RuleEngine, ARebuiltTreeIsIndexedAfresh) {
    ItemRules rules;
    PropTreeModel tree;
    auto* owner = IntEdit(tree, nullptr, 2, "1");
    rules.Append(0x90, 2, u"$0190 eq 1 ? disable");
    // $0190 does not exist yet, so the condition is false and the disable's opposite, enable,
    // applies.
    RunItemRules(rules, tree.Root());
    EXPECT_FALSE(owner->IsDisabled());  // $0190 is missing

    // The page's reload: rows removed, the rules freed and collected again.
    tree.RemoveItem(nullptr);
    FreeItemRules(rules);
    IntEdit(tree, nullptr, 1, "1");
    owner = IntEdit(tree, nullptr, 2, "1");
    rules.Append(0x90, 2, u"$0190 eq 1 ? disable");
    // The same rule now finds the new $0190, which shows that nothing from the earlier tree's
    // lookup is reused.
    RunItemRules(rules, tree.Root());
    EXPECT_TRUE(owner->IsDisabled());
}

TEST(RuleNumbers, IgnoreTheNumericLocale) {
    struct Restore {
        // Saves the current locale and restores it when the test ends, including when it is
        // skipped.
        std::string old = std::setlocale(LC_ALL, nullptr);
        ~Restore() { std::setlocale(LC_ALL, old.c_str()); }
    } restore;
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    // A comma decimal separator makes the cases below show that '.' is still the one read.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');

    // Reading stops at the first character that cannot continue the number: "2,5" gives 2 and "
    // -1.25e2x" gives -125. Text that is no number gives 0, hex is accepted, and overflow gives
    // plus or minus HUGE_VAL.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"2.5", 2.5}, {" -1.25e2x", -125.0}, {"0x10", 16.0},
        {"2,5", 2.0}, {"abc", 0.0},          {"", 0.0},
        {"+.5", 0.5}, {"1e400", HUGE_VAL},   {"-1e400", -HUGE_VAL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadLeadingDouble(QString::fromUtf8(c.text)), c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(ReadLeadingDouble(u"nan")));
    EXPECT_EQ(ReadLeadingDouble(QString::fromUtf8("\xE2\x80\x83"
                                                  "5")),
              0.0);  // no Unicode blanks
    // Formatting also writes a point, whatever the locale.
    EXPECT_EQ(FormatFloatG(2.5f), QStringLiteral("2.5"));
    // Narrowing a double beyond the float range gives the float infinity of the same sign.
    EXPECT_EQ(NarrowToFloat(1e60), HUGE_VALF);
    EXPECT_EQ(NarrowToFloat(-1e60), -HUGE_VALF);

    // A run under that locale reads the decimal point as one.
    RuleFixture f;
    ItemRules rules;
    rules.Append(0x99, 1, u"1 ? min 2.5");
    // 2.25 is below the minimum 2.5, so the float row gets its range mark.
    RunItemRules(rules, f.tree.Root());
    EXPECT_EQ(f.real->rangeMark, 1);
}

// --- The indexed engine against the literal walk ---

// A random tree with few ids (so they repeat), empty values and every row kind the engine reads.
class RandomTree {
  public:
    // The tree is the fixture's root FE FE plus a random subtree; in one in three trees, extra
    // rows are added at top level with depth 2, so they nest less.
    explicit RandomTree(unsigned seed) : rng_(seed) {
        auto* top = Plain(tree, nullptr, 0xFE, 0xFE);
        rows.push_back(top);
        Grow(top, 0);
        if (Pick(3) == 0) Grow(nullptr, 2);  // more top-level rows
    }

    // Changes values, flags and marks; the same seed changes the same rows the same way.
    void Mutate() {
        // All draws come from the tree's own generator in row order, so two trees built from one
        // seed stay identical through every mutation.
        for (CPropTreeItem* row : rows) {
            if (Pick(3) == 0) SetText(row, Value());
            if (row->HasCheckBox() && Pick(2) == 0) row->flags ^= PIF_CHECKED;
        }
    }

    PropTreeModel tree;
    std::vector<CPropTreeItem*> rows;

  private:
    // Uniform in 0..n-1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Mixes empty texts, numbers, non-numbers, "nan" and the combos' labels, so every reading path
    // is exercised.
    const char* Value() {
        static const char* values[] = {"",  "0", "1", "2",   "5",   "10",  "9",    "-3",
                                       "4", "a", "b", "nan", "1e3", "Low", "High", "x"};
        return values[Pick(std::size(values))];
    }

    // Adds 1..6 rows at depth 0 and 1..4 deeper; instances only run from 0 to 2, so ids repeat
    // across the tree.
    void Grow(CPropTreeItem* parent, int depth) {
        const int n = 1 + Pick(depth == 0 ? 6 : 4);
        for (int i = 0; i < n; ++i) {
            static const std::uint8_t types[] = {0x90, 0x97, 0x99, 0x91, 0xFD, 0x92};
            const std::uint8_t type = types[Pick(std::size(types))];
            const auto instance = static_cast<std::uint8_t>(Pick(3));
            CPropTreeItem* row;
            // Groups, and flag settings above depth 4, are headers that may get children; a 0x91
            // at depth 4 falls through to a text edit, and the recursion stops there.
            if (type == 0xFD || (type == 0x91 && depth < 4)) {
                row = Plain(tree, parent, type, instance);
                rows.push_back(row);
                if (depth < 4 && Pick(3) != 0) Grow(row, depth + 1);
                continue;
            }
            // Half of the integer rows become combos whose kind (1..4) is drawn apart from their
            // option text, so kinds and options do not always agree.
            if ((type == 0x90 || type == 0x97) && Pick(2) == 0) {
                static const char* options[] = {"*,Low:1,High:20", "Off:0,x,High:2", "1,5,5", ""};
                auto* combo = AddRow(tree, parent, type, instance, new CPropTreeItemCombo);
                combo->comboKind = 1 + Pick(4);
                combo->optionText = QString::fromUtf8(options[Pick(std::size(options))]);
                combo->valueText = QString::fromUtf8(Value());
                row = combo;
            } else if (type == 0x90 || type == 0x97) {
                row = IntEdit(tree, parent, instance, Value(), type);
            } else {
                row = TextEdit(tree, parent, type, instance, Value());
            }
            // A quarter of the rows get a check box, half of those checked.
            if (Pick(4) == 0) row->flags |= PIF_CHECKBOX | (Pick(2) ? PIF_CHECKED : 0);
            if (Pick(4) == 0) row->flags |= PIF_DISABLED;
            // Random starting marks make a wrong reset or set show up as a mismatch between the
            // two engines.
            row->invalid = Pick(3) == 0;
            row->rangeMark = Pick(3) == 0;
            rows.push_back(row);
        }
    }

    std::mt19937 rng_;
};

// Builds 1..4 statements joined by "," or " , ". Two forms in eight are the constant conditions;
// the rest are reference, operator and two operands. Four in five also get " ? " and an action.
// The references include malformed and missing ids.
QString RandomRuleText(std::mt19937& rng) {
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const char* refs[] = {"$0090", "$0190", "$0297", "$0199", "$0091", "$00fd",
                                 "$0192", "$7790", "$0A90", "$019",  "0190",  ""};
    static const char* ops[] = {"eq", "ne", "gt", "lt", "bit", "in", "out", "zz", ""};
    static const char* operands[] = {"1", "5", "10", "", "-1", "33", "a", "High", "nan"};
    static const char* actions[] = {"enable",
                                    "disable",
                                    "min $0190",
                                    "max 5",
                                    "minmax 1 $0297",
                                    "list 1 2 a",
                                    "",
                                    "enable : disable",
                                    "max 3 : list 1 20",
                                    "min 1e60",
                                    "list  0",
                                    "disable : min 2",
                                    "minmax $0199 x",
                                    "max $0091",
                                    "list"};
    QString text;
    const int statements = 1 + pick(4);
    for (int i = 0; i < statements; ++i) {
        if (i > 0) text += pick(6) == 0 ? QStringLiteral(" , ") : QStringLiteral(",");
        const int form = pick(8);
        if (form == 0) {
            text += QStringLiteral("0 ?");
        } else if (form == 1) {
            text += QStringLiteral("1 ?");
        } else {
            text += QString::fromUtf8(refs[pick(std::size(refs))]) + u' ' +
                    QString::fromUtf8(ops[pick(std::size(ops))]) + u' ' +
                    QString::fromUtf8(operands[pick(std::size(operands))]) + u' ' +
                    QString::fromUtf8(operands[pick(std::size(operands))]);
        }
        if (pick(5) != 0)
            text += QStringLiteral(" ? ") + QString::fromUtf8(actions[pick(std::size(actions))]);
    }
    return text;
}

// Every seed builds the same tree twice and runs the indexed engine on one copy and the literal
// walk on the other.
TEST(RuleEngine, IndexedRunsEqualTheLiteralWalk) {
    const QCollator order = MakeRuleCollator();
    // The rules come from their own generator, so drawing them never shifts the trees' draws.
    std::mt19937 ruleRng(19);
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomTree indexed(seed);
        RandomTree literal(seed);
        ASSERT_EQ(indexed.rows.size(), literal.rows.size());
        ItemRules rules;
        // 1..12 rules per seed, each owned by a random row; one in ten points to instance 0x77,
        // which no row has.
        for (int r = 0, n = 1 + static_cast<int>(seed % 12); r < n; ++r) {
            const CPropTreeItem* owner = indexed.rows[ruleRng() % indexed.rows.size()];
            const bool missing = ruleRng() % 10 == 0;
            rules.Append(owner->type, missing ? 0x77 : owner->instance, RandomRuleText(ruleRng));
        }
        // Four runs with the same mutations between them, so the indexed engine must follow
        // changed values on an unchanged tree.
        for (int run = 0; run < 4; ++run) {
            RunItemRules(rules, indexed.tree.Root());
            LiteralRunItemRules(rules.Entries(), &literal.tree.Root(), order);
            for (std::size_t i = 0; i < indexed.rows.size(); ++i) {
                const CPropTreeItem* a = indexed.rows[i];
                const CPropTreeItem* b = literal.rows[i];
                // The whole flag word is compared, so a stray bit beyond the disabled flag also
                // fails.
                ASSERT_EQ(a->flags, b->flags) << "seed " << seed << " run " << run << " row " << i;
                ASSERT_EQ(a->rangeMark, b->rangeMark) << "seed " << seed << " row " << i;
                ASSERT_EQ(a->invalid, b->invalid) << "seed " << seed << " row " << i;
            }
            indexed.Mutate();
            literal.Mutate();
        }
    }
}

}  // namespace
}  // namespace mxbeacon
