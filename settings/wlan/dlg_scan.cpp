#include "settings/wlan/dlg_scan.h"

#include "shared/controls/message_box.h"

namespace mxbeacon {

using namespace platform;

namespace {
constexpr int kMsgNoWLAN = 132;
constexpr int kListMargin = 10;
constexpr int kButtonArea = 60;
}  // namespace

CDlgScan::CDlgScan(int templateId, QWidget* owner, const char* searching, CWndScanList& list)
    : Dialog(templateId, owner), m_searching(searching), m_list(list) {}

bool CDlgScan::OnInitDialog() {
    Dialog::OnInitDialog();
    SetTimer(kTimerStart, kStartMs);
    return true;
}

LRESULT CDlgScan::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // Before the template's controls: the list comes first in the focus order.
            if (!m_list.CreateChild(this, QRect(), 0)) return -1;
            return 0;
        case WM_SIZE: {
            const int cx = XFromLParam(lParam);
            const int cy = YFromLParam(lParam);
            m_list.setGeometry(kListMargin, kListMargin, cx - 2 * kListMargin, cy - kButtonArea);
            return 0;
        }
        case WM_TIMER:
            OnTimer(static_cast<unsigned>(wParam));
            return 0;
        case WM_COMMAND:
            if (LowWord(wParam) == kSearch && HighWord(wParam) == BN_CLICKED) {
                Search();
                return 0;
            }
            break;
        case WM_DESTROY:
            for (int id : {kTimerStart, kTimerDots, kTimerCancel}) KillTimer(id);
            m_list.ShowStatus(QString());
            m_listItems.clear();
            m_listItems.shrink_to_fit();
            break;
        default:
            break;
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgScan::OnTimer(unsigned id) {
    switch (id) {
        case kTimerStart:
            KillTimer(kTimerStart);
            Search();
            break;
        case kTimerDots:
            ++m_nDots;
            m_strStatus = QString::fromLatin1(m_searching) + QString(m_nDots, u'.');
            if (m_nDots >= kMaxDots) m_nDots = 0;
            m_list.ShowStatus(m_strStatus);
            break;
        case kTimerCancel:
            KillTimer(kTimerCancel);
            EnableDlgItem(IDCANCEL, true);
            break;
        default:
            break;
    }
}

void CDlgScan::EnableButtons(bool enabled) {
    for (int id : {kSearch, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
        EnableDlgItem(id, enabled);
}

void CDlgScan::Search() {
    // A Search clicked before the first scan began by itself: one scan.
    KillTimer(kTimerStart);
    m_nDots = 0;
    EnableButtons(false);
    m_strStatus = QString::fromLatin1(m_searching);
    m_list.ShowStatus(m_strStatus);
    SetTimer(kTimerDots, kDotsMs);
    SetTimer(kTimerCancel, kCancelMs);
    // The rows of the last scan go, and with them the row chosen there.
    m_listItems.clear();
    m_list.ClearSelection();

    // The library keeps this thread's messages flowing while the device scans: the timers
    // run, and a Cancel made usable by timer 3 ends the dialog only once this returns.
    const int count = GetAPList();
    for (int i = 0; i < count; ++i) {
        if (const ScanItemInfo* item = GetScanItem(i)) m_listItems.push_back(*item);
    }
    KillTimer(kTimerDots);
    m_list.ShowRows(&m_listItems);
    m_list.SetScrollRange(ScrollMax());
    EnableButtons(true);
    if (count < 0) ShowMessageBoxId(kMsgNoWLAN, this, MB_ICONEXCLAMATION);
}

}  // namespace mxbeacon
