#include "settings/wlan/dlg_search_channel.h"

namespace mxbeacon {

using namespace platform;

CDlgSearchChannel::CDlgSearchChannel(QWidget* owner)
    : CDlgScan(kTemplate, owner, "Searching channel", m_wndList) {}

int CDlgSearchChannel::ScrollMax() const {
    return CWndCHList::kRowHeight * CWndCHList::kChannels;
}

void CDlgSearchChannel::OnOK() {
    // Only a channel row that is shown: not the space below channel 13, and nothing when an
    // empty scan shows no rows.
    const int row = m_wndList.SelectedRow();
    if (!m_wndList.ShowsRows() || m_listItems.empty() || row < 0 || row >= CWndCHList::kChannels)
        return;
    m_nChannelIndex = row;
    EndDialog(IDOK);
}

}  // namespace mxbeacon
