#pragma once
// The About box: the program's and the library's versions, and the program update. After a
// downloaded and verified installer it starts the installer and closes the main window so that
// the installer can replace the program.

#include "platform/ui/dialog.h"
#include "platform/ui/tool_tip.h"

namespace mxbeacon {

class CAboutDlg : public platform::Dialog {
  public:
    static constexpr int kTemplate = 100;
    static constexpr int kProgramVersion = 1082;
    static constexpr int kUpdate = 1083;
    static constexpr int kLibraryVersion = 1084;

    explicit CAboutDlg(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    // "1.2.0", or "1.2.0_b3" for a beta.
    static QString LibraryVersionText();

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void OnUpdate();

    platform::ToolTipCtrl m_tooltip;
};

}  // namespace mxbeacon
