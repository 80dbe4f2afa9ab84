#pragma once
// "Search channel": the channels 1 to 13 with the access points heard on each; Select takes the
// highlighted channel for the device's own access point.

#include "settings/wlan/dlg_scan.h"
#include "settings/wlan/wnd_ch_list.h"

namespace mxbeacon {

class CDlgSearchChannel : public CDlgScan {
  public:
    static constexpr int kTemplate = 149;

    explicit CDlgSearchChannel(QWidget* owner = nullptr);

    int m_nChannelIndex = 0;  // the chosen row: channel - 1

  protected:
    void OnOK() override;
    int ScrollMax() const override;

  private:
    CWndCHList m_wndList;
};

}  // namespace mxbeacon
