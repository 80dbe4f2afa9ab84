/*
 * Runs an idle count-down for network connections and the common way this window ends.
 * RestartIdleTimeout sets a deadline from the monotonic clock. The one-second kTimerCountdown tick
 * then refreshes the "Timeout - mm:ss" text painted at the top right. Expiry, or a child's status
 * message, leads through kTimerEnd to message 133 and EndDialog. Mouse moves seen in
 * PreTranslateMessage restart the deadline.
 */
#include "app/device_tool_dialog.h"

#include <QCursor>
#include <QPainter>

#include "platform/ui/clock.h"
#include "shared/controls/mem_dc.h"
#include "shared/controls/message_box.h"
#include "shared/page_messages.h"
#include "vexorlib.h"

namespace mxbeacon {

using namespace platform;

namespace {
constexpr int kStringConnectionTerminated = 133;
}

void CDeviceToolDialog::RestartIdleTimeout() {
    // Only WS and WSS connections count down; a paused subclass, for example one that is
    // capturing, leaves the deadline and the text untouched.
    if (IdleTimeoutPaused() || (m_nConnectType != CONNECT_WS && m_nConnectType != CONNECT_WSS)) {
        return;
    }
    // The monotonic clock: setting the system clock neither ends the window nor keeps it open.
    m_tNow = MonotonicSeconds();
    // With the default 30 minutes the deadline is now + 1800 s.
    m_tDeadline = m_tNow + std::int64_t{m_nTimeoutMinutes} * 60;
    UpdateIdleCountdown();
}

void CDeviceToolDialog::UpdateIdleCountdown() {
    const std::int64_t remaining = m_tDeadline - m_tNow;
    // Example: 1799 s left gives "Timeout - 29:59"; the minutes are taken modulo 60.
    m_strTimeout = QString::asprintf("Timeout - %02d:%02d", static_cast<int>((remaining / 60) % 60),
                                     static_cast<int>(remaining % 60));
    update();
    // The tick is re-armed here because the WM_TIMER handler kills kTimerCountdown before each
    // update.
    if (remaining > 0) {
        SetTimer(kTimerCountdown, 1000);
        return;
    }
    // At expiry the polls stop, the subclass closes its channel, and the main window is asked to
    // disconnect before the window ends.
    KillTimer(kTimerPoll);
    KillTimer(kTimerCountdown);
    OnIdleExpired();
    m_bConsoleOpen = 0;
    if (MessageTarget* main = MessageTarget::Owning(parentWidget())) {
        main->SendMessage(WM_DISCONNECT, 0, 0);
    }
    SetTimer(kTimerEnd, 10);
}

void CDeviceToolDialog::RememberCursor() {
    m_ptLastCursor = QCursor::pos();
}

bool CDeviceToolDialog::PreTranslateMessage(const Msg& msg) {
    // A repeated move message at the same point does not count as activity.
    if (msg.message == WM_MOUSEMOVE && msg.pt != m_ptLastCursor) {
        RestartIdleTimeout();
        m_ptLastCursor = msg.pt;
    }
    return Dialog::PreTranslateMessage(msg);
}

LRESULT CDeviceToolDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_DEVICE_TEXT:
            OnDeviceText(reinterpret_cast<const char*>(wParam), static_cast<int>(lParam));
            return 1;
        // The same ending as expiry, but without OnIdleExpired or a disconnect request.
        case WM_CHILD_STATUS:
            KillTimer(kTimerPoll);
            KillTimer(kTimerCountdown);
            m_bConsoleOpen = 0;
            SetTimer(kTimerEnd, 10);
            return 1;
        case WM_TIMER:
            if (wParam == kTimerCountdown) {
                KillTimer(kTimerCountdown);
                m_tNow = MonotonicSeconds();
                UpdateIdleCountdown();
            } else if (wParam == kTimerEnd) {
                KillTimer(kTimerEnd);
                ShowMessageBoxId(kStringConnectionTerminated, this, MB_ICONEXCLAMATION);
                EndDialog(IDOK);
            } else {
                OnTimer(wParam);
            }
            return 0;
        case WM_SIZE:
            OnSize(XFromLParam(lParam), YFromLParam(lParam));
            return Dialog::WindowProc(msg, wParam, lParam);
        case WM_PAINT:
            Paint();
            return 0;
        case WM_DESTROY:
            Dialog::WindowProc(msg, wParam, lParam);
            // Every timer of the window stops, and the channel is closed.
            for (std::uintptr_t id : {kTimerPoll, kTimerRefresh, kTimerCountdown, kTimerEnd}) {
                KillTimer(id);
            }
            ConsoleClose(m_nChannel);
            return 0;
        default:
            return Dialog::WindowProc(msg, wParam, lParam);
    }
}

void CDeviceToolDialog::Paint() {
    QPainter target(this);
    const QRect client = GetClientRect();
    CMemdc dc(&target, &client);
    dc.FillSolidRect(client, QColor(240, 240, 240));
    dc.DrawText(m_strTimeout, QRect(0, 10, client.width() - 20, 20),
                DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace mxbeacon
