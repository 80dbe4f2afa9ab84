/*
 * Gives a control one text as both its tooltip and its accessible description.
 */
#include "platform/ui/tool_tip.h"

namespace platform {

void ToolTipCtrl::AddTool(QWidget* tool, const QString& text) {
    if (!tool) return;
    tool->setToolTip(text);
    tool->setAccessibleDescription(text);
}

}  // namespace platform
