#pragma once
// The General page's tree of application settings: built from the application settings block,
// edited row by row into the device settings block, checked before a save. Headless: the page
// window calls these from its notification handlers.
//
// The root setting (0xFE, 0xFE) and each group (0xFD) list their children as (type, instance)
// pairs. The block comes from a device and may be damaged or hostile, so the walk keeps limits:
//  - only whole pairs inside the value count;
//  - a group is expanded once per load: met again (a cycle, or a group named twice) it gets its
//    row without children, so every pair of the block is read at most once;
//  - groups nest at most kMaxGroupDepth levels below the root row; a deeper group gets its row
//    without children;
//  - once a load has made kMaxTreeRows rows, the remaining pairs are skipped (a setting named by
//    many pairs otherwise multiplies its rows).
// Each level keeps its definition (about 5 KB) on the heap, not on the stack.

#include <optional>

#include "settings/general/numeric_rows.h"

namespace mxbeacon {

inline constexpr int kMaxGroupDepth = 32;
inline constexpr int kMaxTreeRows = 65536;

// Message ids of the save check.
inline constexpr int kMsgInvalidValue = 127;
inline constexpr int kMsgPasswordsDiffer = 128;

// Builds the whole tree under the tree's root and runs the rules; without a root setting the tree
// stays empty and no rule runs. The tree and the rule list must be empty.
void BuildAPPTree(GeneralRowsTarget& page);

// A group row (collapsed, with the summary flag) under the parent.
CPropTreeItem* AddAPPGroupItem(GeneralRowsTarget& page, const APPItemInfo& group,
                               CPropTreeItem* parent);

// Sets or clears the expanded flag of every descendant that has children (the row itself is left).
void SetSubtreeExpanded(CPropTreeItem* row, bool expanded);

// A committed edit (-1105): the writer by type, the summary above, the rules. A null row only runs
// the rules; the serial type chosen again does nothing at all.
void ApplyAPPItemChanged(GeneralRowsTarget& page, CPropTreeItem* row);
// A toggled check box (-1112): a flag bit is written, a "Hide" box masks its edit or not; then the
// summary above and the rules.
void ApplyAPPItemChecked(GeneralRowsTarget& page, CPropTreeItem* row);
// Rebuilds the row's summary when it shows one.
void RefreshSummary(CPropTreeItem* row);

// Why the save check refused, and the row to select.
struct SaveRefusal {
    CPropTreeItem* row = nullptr;
    int message = 0;
};

// Hidden texts that ask for a retype must have equal edits: else the second edit (message 128).
std::optional<SaveRefusal> CheckHiddenRetype(CPropTreeItem* header);
// Walks the row's subtree in order: the first hidden text whose retype differs, or the first row
// with the invalid or range mark (message 127), collapsed and disabled groups included.
std::optional<SaveRefusal> ValidateAPPItems(CPropTreeItem* row);

}  // namespace mxbeacon
