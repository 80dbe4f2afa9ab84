#pragma once
// Picks a certificate file and its private-key file for a certificate signed elsewhere.

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgCertSelect : public platform::Dialog {
  public:
    static constexpr int kTemplate = 164;
    static constexpr int kCertPath = 1106;
    static constexpr int kKeyPath = 1107;
    static constexpr int kOpenCert = 1108;
    static constexpr int kOpenKey = 1109;

    explicit CDlgCertSelect(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    QString m_strCertPath;
    QString m_strKeyPath;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    // Ends with IDOK only when both files are chosen.
    void OnOK() override;
};

}  // namespace mxbeacon
