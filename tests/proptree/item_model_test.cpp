// The property tree's items and bookkeeping without any window: value texts, filters, typed
// values, the layout, hit tests, scrolling to rows and removal with refusals.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <vector>

#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_model.h"

namespace mxbeacon {
namespace {

// A tree whose parent records every notification and refuses the codes it is told to.
class RecordingTree : public PropTreeModel {
  public:
    // Records the notification before asking refuse, so refused codes still show up in sent;
    // returning 1 is how the model is told no, and 0 lets it go on.
    std::intptr_t NotifyParent(int code, CPropTreeItem* item) override {
        sent.push_back({code, item});
        if (refuse && refuse(code, item)) return 1;
        return 0;
    }
    struct Sent {
        int code;
        CPropTreeItem* item;
        // Defaulted equality lets whole vectors of notifications be compared in one EXPECT_EQ.
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> sent;
    // Left empty, nothing is refused.
    std::function<bool(int, CPropTreeItem*)> refuse;
};

// Makes a plain item when none is given, fills its label and flags, and returns what AddItem
// returns; a null parent is how the tests add top-level rows.
CPropTreeItem* Add(PropTreeModel& tree, CPropTreeItem* parent, const char* label,
                   std::uint32_t flags = 0, CPropTreeItem* item = nullptr) {
    if (item == nullptr) item = new CPropTreeItem;
    item->label = QString::fromUtf8(label);
    item->flags = flags;
    return tree.AddItem(item, parent);
}

TEST(PropTreeItems, StartAsTheBuildersExpect) {
    PropTreeModel tree;
    EXPECT_TRUE(tree.Root().IsExpanded());
    EXPECT_EQ(tree.GetDividerPos(), 200);
    EXPECT_EQ(tree.nextId, 1);
    EXPECT_EQ(tree.GetFocus(), nullptr);

    CPropTreeItemEdit edit;
    EXPECT_EQ(edit.currentCode, -1);
    EXPECT_EQ(edit.textLimit, 32);
    EXPECT_EQ(edit.GetRowHeight(), 21);
    EXPECT_TRUE(edit.valueRect.isEmpty());
    CPropTreeItemCombo combo;
    EXPECT_EQ(combo.dropHeight, 100);
    EXPECT_EQ(combo.Selection(), -1);

    // Ids count from 1 in the order of adding.
    CPropTreeItem* a = Add(tree, nullptr, "a");
    CPropTreeItem* b = Add(tree, a, "b");
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(b->parent, a);
    EXPECT_EQ(b->tree, &tree);
    // A null item comes back as nullptr and takes no id: nextId stays at 3 after two adds.
    EXPECT_EQ(tree.AddItem(nullptr), nullptr);
    EXPECT_EQ(tree.nextId, 3);
}

// One row of the edit filter table; selectionEnd is the caret position the typed text is filtered
// around, and kept and caret are the text and caret FilterInput must give back.
struct EditFilterCase {
    int kind;
    std::uint8_t type;
    const char* typed;
    int selectionEnd;
    const char* kept;  // null: nothing changes
    int caret;
};

TEST(PropTreeItems, EditInputFilterKeepsWhatTheKindAllows) {
    // The caret moves back by the characters dropped before it: '12-3' with the caret at 4 loses
    // the inner minus and gives '123' with caret 3, and '0xZ1' at 4 loses two and gives caret 2. A
    // text that already passes, such as '-12', gives no value at all.
    const EditFilterCase cases[] = {
        {kEditInteger, 0x90, "12-3", 4, "123", 3},
        {kEditInteger, 0x90, "-12", 3, nullptr, 0},
        {kEditInteger, 0x90, "--1", 2, "-1", 1},
        {kEditInteger, 0x90, "4 2", 0, nullptr, 0},  // selection ends before 1: no filter
        {kEditHex, 0x90, "0xZ1", 4, "01", 2},        // end - 1, held inside the text
        {kEditHex, 0x90, "a\uD55CF", 2, "aF", 1},    // a Hangul letter is dropped
        {kEditText, kSettingCommaList, "a,b", 2, "ab", 1},
        {kEditText, 0x90, "a,b", 2, nullptr, 0},
        {kEditFloat, 0x90, "1,5x", 3, nullptr, 0},
    };
    // A fresh edit per case keeps one case's kind and type from reaching the next.
    for (const EditFilterCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CPropTreeItemEdit edit;
        edit.editKind = c.kind;
        edit.type = c.type;
        const std::optional<FilteredText> out =
            edit.FilterInput(QString::fromUtf8(c.typed), c.selectionEnd);
        // A null kept demands that FilterInput return no value, not the same text again.
        if (c.kept == nullptr) {
            EXPECT_FALSE(out.has_value());
            continue;
        }
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->text, QString::fromUtf8(c.kept));
        EXPECT_EQ(out->caret, c.caret);
    }
}

// Unlike the edit filter, the caret here is the selection start held within the new text: '1a2' at
// 2 becomes '12' with caret 2, while '-3' at 2 with minimum 0 becomes '3' and the caret clamps to
// 1. A minus survives only at the front and only with a negative minimum.
TEST(PropTreeItems, ComboDigitFilterKeepsASignWhereTheRowTakesNegatives) {
    struct Case {
        int editKind;
        int minimum;
        const char* typed;
        int selectionStart;
        const char* kept;
        int caret;
    } const cases[] = {
        {1, 0, "1a2", 2, "12", 2}, {1, 0, "-3", 2, "3", 1},  // caret kept within the text
        {1, -5, "-3", 2, "-3", 2}, {1, -5, "3-", 2, "3", 1},
        {1, 0, "12", 1, "12", 1},  // replaced even when nothing changed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CPropTreeItemCombo combo;
        combo.editKind = c.editKind;
        combo.minimum = c.minimum;
        const std::optional<FilteredText> out =
            combo.FilterTyped(QString::fromUtf8(c.typed), c.selectionStart);
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->text, QString::fromUtf8(c.kept));
        EXPECT_EQ(out->caret, c.caret);
    }
    // A default combo does not filter typed text at all.
    CPropTreeItemCombo plain;
    EXPECT_FALSE(plain.FilterTyped("a1", 1).has_value());
}

// The number is read from an optional sign and digits after any blanks; the first other character
// ends it, no digits give 0 (so '- 5' is 0), and values past the int range clamp to INT_MAX or
// INT_MIN.
TEST(PropTreeItems, IntegerEditReadsTheNumberItsTextStartsWith) {
    struct Case {
        const char* text;
        int value;
    } const cases[] = {
        {"  -42x", -42},
        {"\t+7", 7},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"1234567890123456789012345", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-9999999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CPropTreeItemEdit edit;
        edit.editKind = kEditInteger;
        edit.valueText = QString::fromUtf8(c.text);
        EXPECT_EQ(std::get<int>(edit.GetValue()), c.value);
    }
}

TEST(PropTreeItems, EditValuesByKind) {
    CPropTreeItemEdit number;
    number.editKind = kEditInteger;
    number.SetValue(-17);
    EXPECT_EQ(number.valueText, "-17");
    number.SetValue(QString("99"));  // not an integer: no change
    EXPECT_EQ(number.valueText, "-17");

    CPropTreeItemEdit real;
    real.editKind = kEditFloat;
    // Floats are written with six decimals.
    real.SetValue(1.5f);
    EXPECT_EQ(real.valueText, "1.500000");
    // A leading number with an exponent is read and trailing units are ignored: -2.25e1 gives
    // -22.5.
    real.valueText = " -2.25e1kg";
    EXPECT_FLOAT_EQ(std::get<float>(real.GetValue()), -22.5f);
    real.valueText = "n/a";  // no number: the float value stays what it was
    EXPECT_FLOAT_EQ(std::get<float>(real.GetValue()), -22.5f);
    // A doubled sign is no number either, so the value read before is kept.
    real.valueText = "--1";
    EXPECT_FLOAT_EQ(std::get<float>(real.GetValue()), -22.5f);

    // Text and hex edits store strings: an empty value leaves the text alone and a QString
    // replaces it as given.
    for (int kind : {kEditText, kEditHex}) {
        SCOPED_TRACE(kind);
        CPropTreeItemEdit text;
        text.editKind = kind;
        text.valueText = "kept";
        text.SetValue(ItemValue{});
        EXPECT_EQ(text.valueText, "kept");
        EXPECT_EQ(std::get<QString>(text.GetValue()), "kept");
        text.SetValue(QString("1F"));
        EXPECT_EQ(text.valueText, "1F");
    }
}

TEST(PropTreeItems, ComboSelectsEntriesByIndex) {
    CPropTreeItemCombo combo;
    // In a fixed list each entry's data is its index; SetValue(int) picks by index and GetValue
    // returns that entry's text.
    ASSERT_EQ(combo.CreateList({"Off", "On", "Auto"}, false), 1);
    EXPECT_EQ(combo.EntryData(2), 2);
    combo.SetValue(1);
    EXPECT_EQ(combo.Selection(), 1);
    EXPECT_EQ(std::get<QString>(combo.GetValue()), "On");
    // Each pass first selects entry 1 again, so it is the outside index itself that clears the
    // selection to -1 and the text to empty.
    for (int outside : {3, -1, 1000}) {
        combo.SetValue(1);
        combo.SetValue(outside);
        EXPECT_EQ(combo.Selection(), -1);
        EXPECT_EQ(combo.valueText, "");
    }

    CPropTreeItemCombo free;
    // With true, each entry's data is the number its text starts with, or 0 when it has none, as
    // for 'none'.
    free.CreateList({"10 s", "250", "none"}, true);
    EXPECT_EQ(free.EntryData(0), 10);
    EXPECT_EQ(free.EntryData(1), 250);
    EXPECT_EQ(free.EntryData(2), 0);
    free.SetValueText("77");
    EXPECT_EQ(std::get<QString>(free.GetValue()), "77");
    // After ReloadList the entries' data is their index and the selection is cleared.
    free.ReloadList({"x", "y"});
    EXPECT_EQ(free.EntryData(1), 1);
    EXPECT_EQ(free.Selection(), -1);
}

// Clearing after AddItem leaves only what the edit itself sends. The second EndEdit, standing for
// a kill-focus after Enter, adds no second CHANGED; a new BeginEdit/EndEdit pair sends exactly one
// more.
TEST(PropTreeItems, OneEditGivesOneChangeNotification) {
    RecordingTree tree;
    auto* edit = new CPropTreeItemEdit;
    tree.AddItem(edit);
    tree.sent.clear();
    edit->BeginEdit();
    EXPECT_EQ(edit->editing, 1);
    edit->EndEdit();
    edit->EndEdit();  // a kill-focus after Enter
    EXPECT_EQ(tree.sent, (std::vector<RecordingTree::Sent>{{TREE_NOTIFY_CHANGED, edit}}));
    EXPECT_EQ(edit->editing, 0);
    EXPECT_EQ(edit->accepted, 1);
    edit->BeginEdit();
    edit->EndEdit();
    EXPECT_EQ(tree.sent.size(), 2u);
}

// The fixed tree of the hit tests:
//   Header (top level, open)       y 0
//     Group (has a closed child)   y 21
//     Check (check box, no value)  y 42
//     Hidden (0x9B with check box) y 63
struct FixedTree {
    // Four shown rows of 21 pixels; the group's child stays hidden since the group is closed. With
    // a width of 400 the divider keeps its default 200, inside the range 16 to 384.
    FixedTree() {
        tree.SetClientSize({400, 300});
        tree.SetTreeWidth(400);
        header = Add(tree, nullptr, "Header", PIF_EXPANDED);
        group = Add(tree, header, "Group");
        Add(tree, group, "inside");
        check = Add(tree, header, "Check", PIF_CHECKBOX);
        hidden = Add(tree, header, "Hidden", PIF_CHECKBOX);
        hidden->type = kSettingHiddenText;
    }
    RecordingTree tree;
    CPropTreeItem* header;
    CPropTreeItem* group;
    CPropTreeItem* check;
    CPropTreeItem* hidden;
};

// The divider is at 200. Top-level rows have no divider grab, so x 202 there is still label; on a
// lower row without a value a point just left of the divider is the divider. A hidden-text row
// draws its check box in the label column, other check box rows in the value column.
TEST(PropTreeLayout, HitTestsByColumn) {
    FixedTree f;
    struct Case {
        QPoint at;
        int hit;
        const char* what;
    } const cases[] = {
        {{202, 10}, HIT_LABEL, "near the divider on a top-level row"},
        {{198, 50}, HIT_DIVIDER, "near the divider on a lower row without value"},
        {{8, 29}, HIT_EXPAND, "expand box of a lower group"},
        {{8, 8}, HIT_EXPAND, "expand box of the top-level row"},
        {{30, 29}, HIT_LABEL, "label of the group"},
        {{210, 50}, HIT_CHECKBOX, "check box in the value column"},
        {{240, 50}, HIT_VALUE, "value column right of the check box"},
        {{25, 70}, HIT_CHECKBOX, "check box in the label column of a hidden-text row"},
        {{60, 70}, HIT_LABEL, "label of a hidden-text row"},
        {{240, 29}, HIT_VALUE, "value column"},
        {{100, 84}, HIT_NOWHERE, "below the last row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.tree.HitTestPoint(c.at), c.hit);
    }
    // Row 3 covers y 63 to 83; y 84, four rows of 21 down, is past the last row.
    EXPECT_EQ(f.tree.ItemAtPoint({0, 83}), f.hidden);
    EXPECT_EQ(f.tree.ItemAtPoint({0, 84}), nullptr);
}

// Random opening, closing and adding: the shown rows and the row at every height are those a
// walk over the whole tree finds.
TEST(PropTreeLayout, ShownRowsFollowOpeningAndClosing) {
    RecordingTree tree;
    std::vector<CPropTreeItem*> all;
    unsigned seed = 7;
    // A linear congruential generator with a fixed seed makes all 300 steps repeat on every run.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int i = 0; i < 300; ++i) {
        // While the list is empty the parent is the top level and next() is not called; after that
        // about one in four rows goes to the top level and the rest under a random earlier row.
        CPropTreeItem* parent = all.empty() || next() % 4 == 0 ? nullptr : all[next() % all.size()];
        all.push_back(Add(tree, parent, "row", next() % 2 ? PIF_EXPANDED : 0));
        // Every 37th step opens or closes a random row, so rows already added can leave or rejoin
        // the shown list.
        if (i % 37 == 0) all[next() % all.size()]->SetExpanded(next() % 2 == 0);
        // Checks run at i = 49, 99, up to 299: six times.
        if (i % 50 != 49) continue;
        std::vector<CPropTreeItem*> expected;
        // The reference order: a row, then its children only while it is expanded, depth first.
        std::function<void(CPropTreeItem*)> walk = [&](CPropTreeItem* item) {
            expected.push_back(item);
            if (item->IsExpanded()) {
                for (CPropTreeItem* c = item->child; c; c = c->sibling) walk(c);
            }
        };
        for (CPropTreeItem* c = tree.Root().child; c; c = c->sibling) walk(c);
        ASSERT_EQ(tree.ShownRows(), expected);
        std::vector<CPropTreeItem*> chain;
        for (CPropTreeItem* s = tree.FirstShown(); s; s = s->nextShown) chain.push_back(s);
        ASSERT_EQ(chain, expected);
        // With the client exactly as tall as the rows, every fifth y maps to row y / 21, for
        // example y 45 to row 2.
        tree.SetClientSize({400, static_cast<int>(expected.size()) * 21});
        for (int y = 0; y < static_cast<int>(expected.size()) * 21; y += 5) {
            ASSERT_EQ(tree.ItemAtPoint({0, y}), expected[static_cast<std::size_t>(y / 21)]);
        }
    }
}

TEST(PropTreeLayout, ScrollToItemOpensClosedGroupsAndScrollsOnlyWhenNeeded) {
    RecordingTree tree;
    tree.SetClientSize({300, 105});   // five rows
    EXPECT_EQ(tree.ScrollMax(), 21);  // the empty tree
    EXPECT_EQ(tree.GetScrollPos(), 0);
    CPropTreeItem* outer = Add(tree, nullptr, "outer");
    CPropTreeItem* inner = nullptr;
    // Rows once all are open: outer 0, fillers 1 to 10 (inner is the last, row 10), group 11,
    // target 12.
    for (int i = 0; i < 10; ++i) inner = Add(tree, outer, "filler");
    CPropTreeItem* group = Add(tree, outer, "group");
    CPropTreeItem* target = Add(tree, group, "target");
    // Outer and group are closed, so target starts hidden.
    EXPECT_FALSE(tree.IsShown(target));

    tree.ScrollToItem(target);
    EXPECT_TRUE(outer->IsExpanded());
    EXPECT_TRUE(group->IsExpanded());
    // Row 12 (y 252) would end one row above the bottom edge at 252 + 42 - 105 = 189; the range
    // (21 + 13 rows = 294, page 106) ends at 188.
    EXPECT_EQ(tree.GetScrollPos(), 188);
    // Once the target is in view, asking again does not scroll.
    tree.ScrollToItem(target);
    EXPECT_EQ(tree.GetScrollPos(), 188);
    tree.ScrollToItem(inner);  // row 10, y 210, inside the window already
    EXPECT_EQ(tree.GetScrollPos(), 188);
    // Outer at row 0 lies above the window's top at 188, so the view scrolls up to it.
    tree.ScrollToItem(outer);
    EXPECT_EQ(tree.GetScrollPos(), 0);

    // The clamp never leaves the range's bottom, even when the content is shorter than a page.
    tree.SetScrollPos(10000);
    // Here that is 294 - 106 = 188.
    EXPECT_EQ(tree.GetScrollPos(), tree.ScrollMax() - tree.ScrollPage());
    tree.SetClientSize({300, 1000});
    tree.SetScrollPos(50);
    // A client of 1000 is taller than the content, so any position clamps to 0.
    EXPECT_EQ(tree.GetScrollPos(), 0);
}

TEST(PropTreeModel, RefusedRemovalKeepsTheWholeSubtree) {
    RecordingTree tree;
    CPropTreeItem* kept = Add(tree, nullptr, "kept", PIF_EXPANDED);
    CPropTreeItem* keptChild = Add(tree, kept, "kept child");
    CPropTreeItem* gone = Add(tree, nullptr, "gone", PIF_EXPANDED);
    Add(tree, gone, "gone child");
    // The focus sits on an item about to be removed, so its loss can be checked.
    tree.SelectItem(gone->child);
    tree.refuse = [kept](int code, CPropTreeItem* item) {
        return code == TREE_NOTIFY_DELETING && item == kept;
    };
    tree.sent.clear();
    // Null removes every top-level item; the three DELETING notifications are for kept, which is
    // refused, and for gone and its child.
    tree.RemoveItem(nullptr);
    EXPECT_EQ(tree.Root().child, kept);
    EXPECT_EQ(kept->sibling, nullptr);
    EXPECT_EQ(kept->child, keptChild);
    EXPECT_EQ(tree.GetFocus(), nullptr);
    // The root is never announced; the refused item's children are not asked about.
    std::vector<int> codes;
    for (const auto& s : tree.sent) codes.push_back(s.code);
    EXPECT_EQ(codes, std::vector<int>(3, TREE_NOTIFY_DELETING));
    // Kept is expanded, so it and its child are the two rows still shown.
    EXPECT_EQ(tree.ShownRows().size(), 2u);
}

TEST(PropTreeModel, FocusMovesOverShownRowsAndDropsAClosedOne) {
    FixedTree f;
    // With no focus, FocusNext starts at the first shown row.
    EXPECT_EQ(f.tree.FocusNext(), f.header);
    EXPECT_EQ(f.tree.FocusNext(), f.group);
    EXPECT_TRUE(f.group->flags & PIF_SELECTED);
    EXPECT_FALSE(f.header->flags & PIF_SELECTED);
    EXPECT_EQ(f.tree.FocusLast(), f.hidden);
    // At the last row FocusNext returns nullptr but leaves the focus where it was.
    EXPECT_EQ(f.tree.FocusNext(), nullptr);  // nothing after the last row
    EXPECT_EQ(f.tree.GetFocus(), f.hidden);
    EXPECT_EQ(f.tree.FocusPrev(), f.check);
    f.tree.sent.clear();
    // Closing the header hides the focused Check row; CheckFocusShown then clears the focus and
    // the row's selected flag and reports FOCUS with no item.
    f.header->SetExpanded(false);
    f.tree.CheckFocusShown();
    EXPECT_EQ(f.tree.GetFocus(), nullptr);
    EXPECT_FALSE(f.check->flags & PIF_SELECTED);
    EXPECT_EQ(f.tree.sent, (std::vector<RecordingTree::Sent>{{TREE_NOTIFY_FOCUS, nullptr}}));
    // With the header closed it is the only shown row, so FocusPrev from no focus lands on it.
    EXPECT_EQ(f.tree.FocusPrev(), f.header);
}

TEST(PropTreeModel, WalkStopsWhenAskedAndSkipsOnlyTheRoot) {
    FixedTree f;
    std::vector<CPropTreeItem*> seen;
    // Returns 0 to stop the walk at the Check row and 1 to go on.
    auto record = [](PropTreeModel*, CPropTreeItem* item, void* p) {
        static_cast<std::vector<CPropTreeItem*>*>(p)->push_back(item);
        return item->label == "Check" ? 0 : 1;
    };
    // The walk also enters the closed group, so its child is seen; stopping at Check makes
    // WalkItems return 0 and leaves Hidden unvisited.
    EXPECT_EQ(f.tree.WalkItems(&f.tree.Root(), record, &seen), 0);
    EXPECT_EQ(seen, (std::vector<CPropTreeItem*>{f.header, f.group, f.group->child, f.check}));
    seen.clear();
    // Started at an item, the walk covers that item and its subtree only, and returns 1 when
    // nothing stopped it.
    EXPECT_EQ(f.tree.WalkItems(f.group, record, &seen), 1);
    EXPECT_EQ(seen, (std::vector<CPropTreeItem*>{f.group, f.group->child}));
    // A null start or a null callback walks nothing and returns 0.
    EXPECT_EQ(f.tree.WalkItems(nullptr, record, &seen), 0);
    EXPECT_EQ(f.tree.WalkItems(f.group, nullptr, nullptr), 0);
}

TEST(PropTreeModel, DividerStaysInsideTheTree) {
    PropTreeModel tree;
    // The divider never goes below 16.
    tree.SetDividerPos(5);
    EXPECT_EQ(tree.GetDividerPos(), 16);
    tree.SetDividerPos(5000);  // no width yet: no upper bound
    EXPECT_EQ(tree.GetDividerPos(), 5000);
    tree.SetTreeWidth(300);
    // Once the width of 300 is applied, 5000 clamps to 300 - 16 = 284.
    tree.UpdateScrollRange();
    EXPECT_EQ(tree.GetDividerPos(), 284);
}

}  // namespace
}  // namespace mxbeacon
