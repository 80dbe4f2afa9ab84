#include "screenshots/general_screenshots.h"

#include "settings/dlg_general.h"
#include "settings/general/app_tree.h"

namespace mxbeacon {

void ShowGeneralScreenshotState(CDlgGeneral& page) {
    CPropTree& tree = page.Tree();
    CPropTreeItem* top = tree.Root().child;
    CPropTreeItem* group = top != nullptr ? top->child : nullptr;
    while (group != nullptr && !group->HasChildren()) group = group->sibling;
    if (group == nullptr) return;
    group->SetExpanded(true);
    SetSubtreeExpanded(group, true);
    if (const auto refused = ValidateAPPItems(group)) tree.SelectItem(refused->row);
    tree.ScrollToItem(group);
    tree.Repaint();
}

}  // namespace mxbeacon
