#pragma once
// The General page's numeric rows: 16-bit integers (0x90, unsigned), 32-bit integers (0x97,
// signed) and floats (0x99). A setting without an option text gets an edit row; with one, a combo
// of kind 1 to 4 (fixed or free, plain or labelled). Values come from, and every committed edit
// goes at once into, the device settings block; the definition's extra bytes hold the limits.

#include <cstdint>
#include <vector>

#include "settings/proptree/prop_tree_model.h"
#include "vexorlib.h"

namespace mxbeacon {

class ItemRules;

// What the builders and writers work on: the page's tree and the device settings block; the tree
// building also reads the application settings block and collects the rules.
struct GeneralRowsTarget {
    PropTreeModel* tree = nullptr;
    std::uint8_t* envs = nullptr;
    const std::uint8_t* appenv = nullptr;
    ItemRules* rules = nullptr;
    // Rows of definitions too small for a value; they stay disabled whatever the rules say.
    std::vector<CPropTreeItem*>* valueless = nullptr;
};

CPropTreeItem* AddAPPInt16Item(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent);
CPropTreeItem* AddAPPInt32Item(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent);
CPropTreeItem* AddAPPFloatItem(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent);

// Write the row's committed value, limited where the user typed it; a fixed combo without a
// selection, or a label that no field carries, writes nothing and keeps the marks.
void WriteAPPInt16(GeneralRowsTarget& page, CPropTreeItem* row);
void WriteAPPInt32(GeneralRowsTarget& page, CPropTreeItem* row);
void WriteAPPFloat(GeneralRowsTarget& page, CPropTreeItem* row);

}  // namespace mxbeacon
