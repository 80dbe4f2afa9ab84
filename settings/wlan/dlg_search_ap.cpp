/*
 * Search AP dialog: sizes its scroll range from the scanned rows and, on Select, keeps the chosen
 * access point's SSID and whether it is secured.
 */
#include "settings/wlan/dlg_search_ap.h"

#include "shared/controls/message_box.h"

namespace mxbeacon {

using namespace platform;

namespace {
constexpr int kMsgSelectAP = 125;
}

CDlgSearchAP::CDlgSearchAP(QWidget* owner)
    : CDlgScan(kTemplate, owner, "Searching AP", m_wndList) {}

int CDlgSearchAP::ScrollMax() const {
    // Five access points scroll over five times kRowHeight.
    return CWndAPList::kRowHeight * static_cast<int>(m_listItems.size());
}

void CDlgSearchAP::OnOK() {
    const int row = m_wndList.SelectedRow();
    // A click below the last access point selects a row that holds none.
    if (row < 0 || row >= static_cast<int>(m_listItems.size())) {
        ShowMessageBoxId(kMsgSelectAP, this, MB_ICONEXCLAMATION);
        return;
    }
    const ScanItemInfo& item = m_listItems[static_cast<std::size_t>(row)];
    // Any of the security bits set counts as secured.
    m_bSecured = (item.flags & CWndAPList::kSecurityBits) != 0 ? 1 : 0;
    m_strSSID = ScanItemSSID(item);
    EndDialog(IDOK);
}

}  // namespace mxbeacon
