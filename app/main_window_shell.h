#pragma once
// The main window as far as it exists yet: the empty main template with its menu. Preferences
// works; the other commands are grayed until the windows behind them exist. Closing it writes
// the preferences.

#include "platform/ui/dialog.h"

namespace mxbeacon {

class MainWindowShell : public platform::Dialog {
  public:
    static constexpr int kTemplate = 102;
    static constexpr int kPreferences = 32775;

    explicit MainWindowShell(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
};

}  // namespace mxbeacon
