#pragma once
// The in-place editor controls: a combo box and a line edit of ours, children of the tree's list
// window with the item's id as control id. They answer their own notifications (reflected) by
// calling back into their item, and claim every key (WM_GETDLGCODE), so that the dialogs around
// the tree leave Enter and Escape to them.

#include <memory>

#include "settings/proptree/prop_tree_editor.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace mxbeacon {

std::unique_ptr<PropTreeComboEditor> MakeComboEditor(QWidget* list, CPropTreeItemCombo* item,
                                                     bool freeText);
std::unique_ptr<PropTreeLineEditor> MakeLineEditor(QWidget* list, CPropTreeItemEdit* item);

// The control behind an item's editor, for tests and accessibility checks; null without one.
QComboBox* ComboControl(CPropTreeItemCombo* item);
QLineEdit* LineControl(CPropTreeItemEdit* item);

}  // namespace mxbeacon
