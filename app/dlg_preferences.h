#pragma once
// The Preferences dialog: search answer mode and time, and the language of the next start.
// It stores into g_appSettings itself; the .ini file is written when the main window closes.

#include <QComboBox>

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgPreferences : public platform::Dialog {
  public:
    static constexpr int kTemplate = 153;
    static constexpr int kUnicast = 1084;
    static constexpr int kMulticast = 1085;
    static constexpr int kBroadcast = 1086;
    static constexpr int kTime = 1087;
    static constexpr int kLanguage = 1088;

    explicit CDlgPreferences(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

  protected:
    bool OnInitDialog() override;
    void OnOK() override;

  private:
    QComboBox* m_comboTime = nullptr;
    QComboBox* m_comboLanguage = nullptr;
};

}  // namespace mxbeacon
