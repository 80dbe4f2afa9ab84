#include "settings/wlan/dlg_wlan_advanced.h"

#include "settings/wlan/wlan_bits.h"

namespace mxbeacon {

using namespace platform;

bool CDlgWLANAdvanced::PreTranslateMessage(const Msg& msg) {
    // Enter would end the dialog with whatever box has the focus; only OK and Esc end it.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) return true;
    return Dialog::PreTranslateMessage(msg);
}

bool CDlgWLANAdvanced::OnInitDialog() {
    Dialog::OnInitDialog();
    // A mode no radio stands for leaves them all clear.
    CheckRadioButton(kPhyAuto, kPhy80211bg, kPhyAuto + m_nPhyMode);
    EnableDlgItem(kBackgroundScan, false);
    CheckDlgButton(kShortPreamble, m_bShortPreamble != 0);
    CheckDlgButton(kShortSlot, m_bShortSlot != 0);
    CheckDlgButton(kCTSProtection, m_bCTSProtection != 0);
    CheckDlgButton(kBackgroundScan, m_bBackgroundScan != 0);
    UpdateOptionEnabling();
    return true;
}

LRESULT CDlgWLANAdvanced::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HighWord(wParam) == BN_CLICKED) {
        const int id = static_cast<int>(LowWord(wParam));
        if (id >= kPhyAuto && id <= kPhy80211bg) {
            ReadControls();
            UpdateOptionEnabling();
            return 0;
        }
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgWLANAdvanced::ReadControls() {
    m_bShortPreamble = IsDlgButtonChecked(kShortPreamble) ? 1 : 0;
    m_bShortSlot = IsDlgButtonChecked(kShortSlot) ? 1 : 0;
    m_bCTSProtection = IsDlgButtonChecked(kCTSProtection) ? 1 : 0;
    m_bBackgroundScan = IsDlgButtonChecked(kBackgroundScan) ? 1 : 0;
    // Without a checked radio the mode stays what the caller gave, so a value the dialog cannot
    // show is stored back unchanged.
    if (const int checked = GetCheckedRadioButton(kPhyAuto, kPhy80211bg); checked != 0)
        m_nPhyMode = checked - kPhyAuto;
}

// The options a mode offers; disabled boxes keep their check and are stored with the rest.
void CDlgWLANAdvanced::UpdateOptionEnabling() {
    const int checked = GetCheckedRadioButton(kPhyAuto, kPhy80211bg);
    const int mode = checked != 0 ? checked - kPhyAuto : -1;
    EnableDlgItem(kShortPreamble, mode == k80211b || mode == k80211bg);
    EnableDlgItem(kCTSProtection, mode == k80211bg);
    EnableDlgItem(kShortSlot,
                  mode == k80211bg && m_nTopology == static_cast<int>(wlan::kInfrastructure));
}

void CDlgWLANAdvanced::OnOK() {
    ReadControls();
    EndDialog(IDOK);
}

}  // namespace mxbeacon
