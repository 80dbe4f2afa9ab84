#pragma once
// "Search AP": the access points the device hears; Select takes the highlighted one's SSID and
// whether it is secured.

#include "settings/wlan/dlg_scan.h"
#include "settings/wlan/wnd_ap_list.h"

namespace mxbeacon {

class CDlgSearchAP : public CDlgScan {
  public:
    static constexpr int kTemplate = 143;

    explicit CDlgSearchAP(QWidget* owner = nullptr);

    QString m_strSSID;
    int m_bSecured = 0;

  protected:
    void OnOK() override;
    int ScrollMax() const override;

  private:
    CWndAPList m_wndList;
};

}  // namespace mxbeacon
