// Rule texts and row values of the General page from the input, over a small tree with repeated
// ids, a group and label combos: no fault, and the indexed engine gives what the literal walk does.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "settings/general/item_rules.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_model.h"
#include "tests/general/literal_rule_walk.h"

namespace {

using namespace mxbeacon;

// Two identical trees of this shape are built, so a row's index in rows names the same item in
// both and lets their results be compared row by row.
struct SmallTree {
    PropTreeModel tree;
    std::vector<CPropTreeItem*> rows;  // every row, in the order made
    // The edit and combo rows in creation order; input line i becomes the value of valued[i], and
    // the constructor makes seven of them.
    std::vector<CPropTreeItem*> valued;

    // Stamps the type and instance that rules are keyed on, hangs the item under parent (nullptr
    // for the top row) and records it in rows.
    template <class Item>
    Item* Add(CPropTreeItem* parent, std::uint8_t type, std::uint8_t instance, Item* item) {
        item->type = type;
        item->instance = instance;
        tree.AddItem(item, parent);
        rows.push_back(item);
        return item;
    }
    CPropTreeItemEdit* Edit(CPropTreeItem* parent, std::uint8_t type, std::uint8_t instance,
                            int kind) {
        auto* edit = Add(parent, type, instance, new CPropTreeItemEdit);
        edit->editKind = kind;
        valued.push_back(edit);
        return edit;
    }
    CPropTreeItemCombo* Combo(CPropTreeItem* parent, std::uint8_t instance, int kind,
                              const char* option) {
        // Every combo gets type 0x90, the same type as the integer edits at instance 1, so only
        // the instance tells them apart.
        auto* combo = Add(parent, 0x90, instance, new CPropTreeItemCombo);
        combo->comboKind = kind;
        combo->optionText = QString::fromLatin1(option);
        valued.push_back(combo);
        return combo;
    }

    // Builds 11 rows, 7 of them valued. Type 0x90 instance 1 and type 0x99 instance 1 each appear
    // both at top level and in the group. The last row is a checkbox under a parent of the same
    // type and instance.
    SmallTree() {
        CPropTreeItem* top = Add(nullptr, 0xFE, 0xFE, new CPropTreeItem);
        Edit(top, 0x90, 1, kEditInteger);
        Edit(top, 0x97, 2, kEditInteger);
        Combo(top, 3, 3, "Off:0,x,On:1");
        Combo(top, 4, 4, "*,a:5,b:");
        Edit(top, 0x99, 1, kEditText);
        CPropTreeItem* group = Add(top, 0xFD, 1, new CPropTreeItem);
        Edit(group, 0x90, 1, kEditInteger);  // the same id again, below
        Edit(group, 0x99, 1, kEditText);
        CPropTreeItem* flag = Add(group, 0x91, 1, new CPropTreeItem);
        Add(flag, 0x91, 1, new CPropTreeItem)->flags = PIF_CHECKBOX;
    }

    void SetValues(const QList<QStringView>& lines) {
        for (std::size_t i = 0; i < valued.size(); ++i) {
            // Lines past the input's end set an empty value, so a short input still clears the
            // values left by the previous run.
            const QString text = i < static_cast<std::size_t>(lines.size())
                                     ? lines[static_cast<qsizetype>(i)].toString()
                                     : QString();
            if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(valued[i])) edit->valueText = text;
            if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(valued[i])) combo->valueText = text;
        }
        // Toggling the last row's checked flag on each call makes the two runs see opposite
        // checkbox states.
        rows.back()->flags ^= PIF_CHECKED;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The first lines are values, the later ones rules (the first character picks the owner).
    const QList<QStringView> lines = QStringView(input).split(u'\n');
    SmallTree indexed;
    SmallTree literal;
    ItemRules rules;
    // Lines from index 7 on are rules. For example, the line "Ax" picks owner 65 % 11 = 10 (the
    // checkbox row) with the rule text "x".
    for (qsizetype i = static_cast<qsizetype>(indexed.valued.size()); i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const CPropTreeItem* owner = indexed.rows[lines[i][0].unicode() % indexed.rows.size()];
        rules.Append(owner->type, owner->instance, lines[i].mid(1));
    }
    const QCollator order = MakeRuleCollator();
    // The second run starts from the flags the first run left behind, so both engines are also
    // compared on a tree that is already marked.
    for (int run = 0; run < 2; ++run) {
        indexed.SetValues(lines);
        literal.SetValues(lines);
        RunItemRules(rules, indexed.tree.Root());
        LiteralRunItemRules(rules.Entries(), &literal.tree.Root(), order);
        for (std::size_t i = 0; i < indexed.rows.size(); ++i) {
            const CPropTreeItem* a = indexed.rows[i];
            const CPropTreeItem* b = literal.rows[i];
            // Any row where the engines differ in flags, range mark or invalid state aborts the
            // run.
            if (a->flags != b->flags || a->rangeMark != b->rangeMark || a->invalid != b->invalid) {
                std::abort();
            }
        }
    }
    return 0;
}
