/*
 * Builds the General page's settings tree from the application settings block and keeps it in step
 * with edits. BuildAPPTree adds the root row and hands its pair list to AddAPPChildren. That
 * function recurses through groups, registers each setting's rule text with the page's rule list
 * and dispatches every other setting to a row builder chosen by its type code. After a build, and
 * after each committed edit or toggled check box, RunRules reapplies the rules to the whole tree
 * and then disables the valueless rows. ValidateAPPItems walks the finished tree before a save.
 */
#include "settings/general/app_tree.h"

#include <bitset>
#include <memory>

#include "settings/general/address_rows.h"
#include "settings/general/item_rules.h"
#include "settings/general/row_common.h"
#include "settings/general/serial_rows.h"
#include "settings/general/text_rows.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/setting_text.h"

namespace mxbeacon {
namespace {

constexpr std::uint8_t kRootCode = 0xFE;

// One load's walk: the groups already expanded and the id the first row got.
struct TreeWalk {
    // One bit per (type, instance) key, with the type in the high byte, so all 65536 possible
    // pairs fit.
    std::bitset<65536> expanded;
    // Set after the root row is added, so the row limit counts only the rows the walk makes.
    int firstId = 0;
    bool RowsSpent(const GeneralRowsTarget& page) const {
        return page.tree->nextId - firstId >= kMaxTreeRows;
    }
};

using Builder = CPropTreeItem* (*)(GeneralRowsTarget&, const APPItemInfo&, CPropTreeItem*);

// The same type codes choose the writers in ApplyAPPItemChanged; groups are not listed because
// AddAPPChildren handles them before asking.
Builder BuilderOf(std::uint8_t type) {
    switch (type) {
        case 0x90:
            return AddAPPInt16Item;
        case 0x91:
            return AddAPPBoolItem;
        case 0x92:
            return AddAPPAsciiItem;
        case 0x93:
            return AddAPPBinaryItem;
        case 0x94:
            return AddAPPIPv4Item;
        case 0x95:
            return AddAPPIPv6Item;
        case 0x96:
            return AddAPPMACItem;
        case 0x97:
            return AddAPPInt32Item;
        case 0x99:
            return AddAPPFloatItem;
        case 0x9B:
            return AddAPPHiddenItem;
        case 0xFB:
            return AddAPPListItem;
        case 0xFC:
            return AddAPPUartItem;
        default:
            return nullptr;  // 0x98, 0x9A and unknown codes get no row
    }
}

void AddAPPChildren(GeneralRowsTarget& page, TreeWalk& walk, const APPItemInfo& definition,
                    CPropTreeItem* parent, int depth) {
    // The clamp keeps reads inside the value area whatever the stored length. A zero or negative
    // length gives no children, and an odd size leaves its last byte unread (size 5 reads the
    // pairs at 0 and 2).
    const int size = std::min(definition.valueLength, APPITEM_AREA_SIZE);
    // One definition buffer per level, reused for every pair: the recursive call reads *child only
    // until it returns, before the next pair overwrites it.
    auto child = std::make_unique<APPItemInfo>();
    for (int at = 0; at + 1 < size; at += 2) {
        const std::uint8_t type = definition.value[at];
        const std::uint8_t instance = definition.value[at + 1];
        // Either terminator pair ends the list; pairs after it are never read.
        if ((type == 0xFF && instance == 0xFF) || (type == 0 && instance == 0)) break;
        // Checked before each pair, so once the limit is reached no level, however deep, makes
        // another row.
        if (walk.RowsSpent(page)) break;
        // A pair naming a setting the block does not have is skipped, not taken as the end of the
        // list.
        if (GetAPPItem(page.appenv, type, instance, child.get()) == 0) continue;
        // Rules are registered for groups too, and again each time another pair names the same
        // setting.
        if (child->ruleLength > 0 && page.rules != nullptr) {
            page.rules->Append(type, instance, SettingText(child->rule, child->ruleLength));
        }
        if (type == kSettingGroup) {
            // The group row exists even when it is not expanded, so a repeated or too-deep group
            // still shows, only without children.
            CPropTreeItem* group = AddAPPGroupItem(page, *child, parent);
            const std::size_t key = static_cast<std::size_t>(type << 8 | instance);
            if (depth < kMaxGroupDepth && !walk.expanded.test(key)) {
                // Marked before recursing, so a group that names itself, directly or through its
                // children, finds its own bit already set.
                walk.expanded.set(key);
                AddAPPChildren(page, walk, *child, group, depth + 1);
            }
            // Built after the children are added so the summary covers them.
            group->summaryText = BuildItemSummary(group);
        } else if (Builder build = BuilderOf(type)) {
            build(page, *child, parent);
        }
    }
}

// The summary that an edit of the row changes: its parent's, or for a flag bit the header's
// parent's.
CPropTreeItem* SummaryOwner(CPropTreeItem* row) {
    CPropTreeItem* owner = row->parent;
    // Only type 0x91 goes up two levels; every other type uses its direct parent.
    if (row->type == 0x91 && owner != nullptr) owner = owner->parent;
    return owner;
}

void RunRules(GeneralRowsTarget& page) {
    if (page.rules != nullptr) RunItemRules(*page.rules, page.tree->Root());
    // Valueless rows are disabled after the rules run, so an enable from a rule never leaves them
    // enabled.
    if (page.valueless != nullptr) {
        for (CPropTreeItem* row : *page.valueless) row->flags |= PIF_DISABLED;
    }
}

}  // namespace

void BuildAPPTree(GeneralRowsTarget& page) {
    auto root = std::make_unique<APPItemInfo>();
    // Without the root setting nothing is added and the rules do not run.
    if (GetAPPItem(page.appenv, kRootCode, kRootCode, root.get()) == 0) return;
    auto* row = new CPropTreeItem;
    TakeSetting(row, *root);
    row->flags |= PIF_EXPANDED;
    page.tree->AddItem(row, nullptr);
    TreeWalk walk;
    walk.firstId = page.tree->nextId;
    // The root's key is set before the walk, so the root can never be expanded a second time.
    walk.expanded.set(static_cast<std::size_t>(kRootCode << 8 | kRootCode));
    AddAPPChildren(page, walk, *root, row, 1);
    RunRules(page);
}

CPropTreeItem* AddAPPGroupItem(GeneralRowsTarget& page, const APPItemInfo& group,
                               CPropTreeItem* parent) {
    auto* row = new CPropTreeItem;
    TakeSetting(row, group);
    // The summary flag lets RefreshSummary rebuild this row's text after edits below it.
    row->summary = 1;
    return page.tree->AddItem(row, parent);
}

void SetSubtreeExpanded(CPropTreeItem* row, bool expanded) {
    if (row == nullptr) return;
    for (CPropTreeItem* c = row->child; c != nullptr; c = c->sibling) {
        // Rows without children are skipped and keep their flag; only rows that can open are
        // changed.
        if (!c->HasChildren()) continue;
        c->SetExpanded(expanded);
        SetSubtreeExpanded(c, expanded);
    }
}

void RefreshSummary(CPropTreeItem* row) {
    if (row != nullptr && row->summary != 0) row->summaryText = BuildItemSummary(row);
}

void ApplyAPPItemChanged(GeneralRowsTarget& page, CPropTreeItem* row) {
    if (row != nullptr) {
        switch (row->type) {
            case 0x90:
                WriteAPPInt16(page, row);
                break;
            case 0x91:
                WriteAPPBool(page, row);
                break;
            case 0x92:
                WriteAPPAscii(page, row);
                break;
            case 0x93:
                WriteAPPBinary(page, row);
                break;
            case 0x94:
                WriteAPPIPv4(page, row);
                break;
            case 0x95:
                WriteAPPIPv6(page, row);
                break;
            case 0x96:
                WriteAPPMAC(page, row);
                break;
            case 0x97:
                WriteAPPInt32(page, row);
                break;
            case 0x99:
                WriteAPPFloat(page, row);
                break;
            case 0x9B:
                WriteAPPHidden(page, row);
                break;
            case 0xFB:
                WriteAPPList(page, row);
                break;
            case 0xFC:
                // When the serial writer returns false, the function returns before the summary
                // and the rules, leaving the tree as it was.
                if (!WriteAPPUart(page, row)) return;
                break;
            default:
                break;
        }
        // Types with no writer still refresh the summary and run the rules.
        RefreshSummary(SummaryOwner(row));
    }
    RunRules(page);
}

void ApplyAPPItemChecked(GeneralRowsTarget& page, CPropTreeItem* row) {
    if (row != nullptr) {
        if (row->type == 0x91) {
            WriteAPPBool(page, row);
        } else if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row);
                   edit != nullptr && row->type == 0x9B) {
            // The check box of a hidden text only masks or shows its own edit; nothing is written
            // to the settings block.
            edit->passwordMask = row->IsChecked() ? 1 : 0;
        }
        RefreshSummary(SummaryOwner(row));
    }
    RunRules(page);
}

std::optional<SaveRefusal> CheckHiddenRetype(CPropTreeItem* header) {
    // Bit 1 of the header's flag byte asks for a retype; without it, or without two edit children,
    // there is nothing to compare.
    if (header == nullptr || (header->flagByte & 0x02) == 0) return std::nullopt;
    auto* first = dynamic_cast<CPropTreeItemEdit*>(header->child);
    auto* second = first != nullptr ? dynamic_cast<CPropTreeItemEdit*>(first->sibling) : nullptr;
    if (second == nullptr || first->valueText == second->valueText) return std::nullopt;
    // The second edit is reported so the page selects the retype field.
    return SaveRefusal{second, kMsgPasswordsDiffer};
}

std::optional<SaveRefusal> ValidateAPPItems(CPropTreeItem* row) {
    if (row == nullptr) return std::nullopt;
    for (CPropTreeItem* c = row->child; c != nullptr; c = c->sibling) {
        // A hidden header is checked for a retype mismatch before its own marks and its children.
        if (c->type == 0x9B) {
            if (auto refused = CheckHiddenRetype(c)) return refused;
        }
        if (dynamic_cast<ValuelessRow*>(c) != nullptr) continue;  // no value to hold a mark
        // A marked row refuses at once; an unmarked row's subtree is searched before its later
        // siblings, which gives pre-order.
        if (c->invalid == 0 && c->rangeMark == 0) {
            if (auto refused = ValidateAPPItems(c)) return refused;
        } else {
            return SaveRefusal{c, kMsgInvalidValue};
        }
    }
    return std::nullopt;
}

}  // namespace mxbeacon
