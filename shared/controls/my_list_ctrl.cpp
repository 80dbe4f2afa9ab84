/*
 * Filters the list's keyboard and mouse input and forwards clicks on rows to the parent window as
 * list messages.
 */
#include "shared/controls/my_list_ctrl.h"

#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

bool CMyListCtrl::PreTranslateMessage(const Msg& msg) {
    // Returning true swallows the arrow keys before the list sees them, so they never move the
    // selection.
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_UP || msg.wParam == VK_DOWN)) return true;
    return ListCtrl::PreTranslateMessage(msg);
}

LRESULT CMyListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            // A press beside every row only takes the focus and stops here, so the default handler
            // cannot clear the selection.
            if (HitTest(QPoint(XFromLParam(lParam), YFromLParam(lParam))) < 0) {
                setFocus(Qt::MouseFocusReason);
                return 0;
            }
            // The default handling runs first, so the selection already reflects this click when
            // it is reported.
            DefWindowProc(msg, wParam, lParam);
            if (m_bNotifyClick && GetFirstSelected() >= 0) ReportToParent(WM_LIST_ITEM_CLICK);
            return 0;
        case WM_LBUTTONDBLCLK:
            setFocus(Qt::MouseFocusReason);
            if (GetFirstSelected() >= 0) ReportToParent(WM_LIST_ITEM_DBLCLK);
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            setFocus(Qt::MouseFocusReason);
            return 0;
        default:
            return ListCtrl::WindowProc(msg, wParam, lParam);
    }
}

void CMyListCtrl::ReportToParent(UINT msg) {
    if (MessageTarget* parent = MessageTarget::Owning(parentWidget())) {
        // wParam is the first selected row's index. Nothing is sent when the parent has no message
        // target.
        parent->SendMessage(msg, static_cast<WPARAM>(GetFirstSelected()), 0);
    }
}

}  // namespace mxbeacon
