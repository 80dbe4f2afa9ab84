#pragma once
// The WLAN page's "Advanced Settings": the physical-layer mode and the three radio options that
// go with it. The caller presets the members and reads them back after OK.

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgWLANAdvanced : public platform::Dialog {
  public:
    static constexpr int kTemplate = 142;
    static constexpr int kShortPreamble = 1036;
    static constexpr int kShortSlot = 1039;
    static constexpr int kCTSProtection = 1042;
    static constexpr int kBackgroundScan = 1044;
    static constexpr int kPhyAuto = 1024;  // then 802.11, 802.11b, 802.11b/g
    static constexpr int kPhy80211bg = 1027;
    enum PhyMode { kAuto = 0, k80211 = 1, k80211b = 2, k80211bg = 3 };

    explicit CDlgWLANAdvanced(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

    int m_bShortPreamble = 0;
    int m_bShortSlot = 0;
    int m_bCTSProtection = 0;
    int m_bBackgroundScan = 0;
    int m_nTopology = 0;  // 1 infrastructure, 2 soft AP, 0 neither
    int m_nPhyMode = 0;

  protected:
    bool OnInitDialog() override;
    void OnOK() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void ReadControls();
    void UpdateOptionEnabling();
};

}  // namespace mxbeacon
