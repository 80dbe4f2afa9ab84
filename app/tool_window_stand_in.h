#pragma once
// A modal window standing in for a tool window (status, console, firmware change, About) until
// its own class exists: it shows its template and ends with what the user or a test gives it.
// Tool window classes replace it in tool_window_commands.cpp, one run each.

#include <QString>

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CToolWindowStandIn : public platform::Dialog {
  public:
    static constexpr int kAboutTemplate = 100;
    static constexpr int kStatusTemplate = 150;
    static constexpr int kConsoleTemplate = 151;
    static constexpr int kUpgradeTemplate = 155;

    CToolWindowStandIn(int templateId, QWidget* owner) : Dialog(templateId, owner) {}

    QString m_strLocatorKey;  // the firmware change looks the device's package up by this
};

}  // namespace mxbeacon
