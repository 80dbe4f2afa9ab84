#pragma once
// Tooltips for controls: a text shown while the pointer rests on the control, also given to
// screen readers as the control's description.

#include <QString>
#include <QWidget>

namespace platform {

class ToolTipCtrl {
  public:
    void AddTool(QWidget* tool, const QString& text);
};

}  // namespace platform
