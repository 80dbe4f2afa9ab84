/*
 * Runs one modal wait in the mode the caller set in m_nMode. OnInitDialog picks the message and
 * arms the timers, OnTimer moves the bar or the spinner and starts the search or the connect, and
 * OnChildStatus turns the statuses the main window relays into the end of the dialog. A search or
 * firmware wait ends with IDOK once its bar is full. A connect or USB open ends on a status, a
 * failure or the kConnectLimitMs timer. The caller reads m_nResult and m_bTimedOut afterwards.
 */
#include "app/dlg_wait.h"

#include <string.h>
#include <QPainter>
#include <cstring>

#include "app/login_cache.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/gdiplus_util.h"
#include "shared/controls/mem_dc.h"
#include "shared/controls/text_convert.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

// Every connect shows the same frames: they are decoded once for the bytes the resources hold
// (kept here, so that other bytes are never mistaken for them) and shared after that.
std::unique_ptr<QImage> LoadSpinner() {
    static QByteArray decodedFrom;
    static QImage frames;
    const QByteArray png = Resources::Instance().FindBinary("PNG", CDlgWait::kSpinnerPng);
    if (png.isEmpty()) return nullptr;
    if (frames.isNull() || png.constData() != decodedFrom.constData()) {
        std::unique_ptr<QImage> decoded = CGdiPlusUtil().LoadImageFromBytes(png);
        // A failed decode leaves any earlier frames and decodedFrom as they were, and the wait
        // then paints no spinner.
        if (decoded == nullptr) return nullptr;
        frames = *decoded;
        decodedFrom = png;
    }
    // Each caller gets its own QImage copied from the shared frames, so m_pSpinner can go with its
    // dialog.
    return std::make_unique<QImage>(frames);
}

}  // namespace

bool CDlgWait::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool CDlgWait::OnInitDialog() {
    Dialog::OnInitDialog();
    m_progress = Item<QProgressBar>(kProgress);
    switch (m_nMode) {
        case WAIT_SEARCH:
            SetDlgItemText(kMessage, ResourceString(107));
            // The bar takes one step per 100 ms tick over the response time: 3 seconds give a
            // range of 30, which fills after about 3 s.
            m_nSeconds = g_appSettings.responseTime;
            m_nRange = m_nSeconds * 10;
            m_progress->setRange(0, m_nRange);
            // The search starts from the event loop 100 ms after init, so the dialog is already up
            // when it begins.
            SetTimer(kTimerSearch, 100);
            SetTimer(kTimerProgress, 100);
            break;
        case WAIT_CONNECT:
        case WAIT_USB:
            SetDlgItemText(kMessage, ResourceString(109));
            // A null spinner, when the resource is missing or will not decode, just paints
            // nothing.
            m_pSpinner = LoadSpinner();
            m_progress->hide();
            SetTimer(kTimerConnect, 100);
            SetTimer(kTimerSpinner, 100);
            // The limit stays armed through the connect and the settings load that follows;
            // WM_DESTROY removes it.
            SetTimer(kTimerConnectLimit, kConnectLimitMs);
            break;
        case WAIT_FIRMWARE:
            SetDlgItemText(kMessage, ResourceString(149));
            // m_nSeconds is the caller's restart time, 1 unless set.
            m_nRange = m_nSeconds * 10;
            m_progress->setRange(0, m_nRange);
            m_nResult = 0;
            SetTimer(kTimerProgress, 100);
            break;
        default:
            break;
    }
    return true;
}

LRESULT CDlgWait::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_TIMER:
            OnTimer(wParam);
            return Dialog::WindowProc(msg, wParam, lParam);
        case WM_CHILD_STATUS:
            OnChildStatus(static_cast<int>(wParam));
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_DESTROY:
            // The object outlives its run on the caller's stack; nothing may fire after it.
            for (int id : {kTimerProgress, kTimerSpinner, kTimerSearch, kTimerConnect, kTimerLoad,
                           kTimerConnectLimit, kTimerEnd})
                KillTimer(id);
            return Dialog::WindowProc(msg, wParam, lParam);
        default:
            return Dialog::WindowProc(msg, wParam, lParam);
    }
}

void CDlgWait::OnTimer(std::uintptr_t id) {
    switch (id) {
        case kTimerProgress:
            // Only search and firmware waits run this timer and only connect waits run the
            // spinner, so the two uses of m_nTick never mix.
            m_progress->setValue(++m_nTick);
            if (m_nTick >= m_nRange) {
                KillTimer(kTimerProgress);
                // The full bar stays up one more second before IDOK.
                SetTimer(kTimerEnd, 1000);
            }
            break;
        case kTimerSpinner:
            m_nTick = (m_nTick + 1) % kSpinnerFrames;
            update();
            break;
        case kTimerSearch:
            KillTimer(kTimerSearch);
            // The response time goes over in milliseconds, so 3 s gives 3000.
            NetworkSearch("_pkg._sub", static_cast<std::uint8_t>(g_appSettings.responseType),
                          g_appSettings.responseTime * 1000);
            SetTimer(kTimerEnd, 100);
            break;
        case kTimerConnect:
            KillTimer(kTimerConnect);
            StartConnect();
            break;
        case kTimerLoad:
            KillTimer(kTimerLoad);
            if (MessageTarget* main = MainWindow()) main->SendMessage(WM_LOAD_SETTINGS);
            break;
        case kTimerConnectLimit:
            // Neither a status nor the loaded blocks came: the device is not answering.
            KillTimer(kTimerConnectLimit);
            // This lets the caller tell the limit apart from a failure status, which also ends
            // with IDCANCEL.
            m_bTimedOut = true;
            EndDialog(IDCANCEL);
            break;
        case kTimerEnd:
            KillTimer(kTimerEnd);
            EndDialog(IDOK);
            break;
        default:
            break;
    }
}

void CDlgWait::StartConnect() {
    if (m_nMode == WAIT_USB) {
        // A nonzero result ends the wait and stays in m_nResult; on 0 the wait goes on until a
        // status arrives or the limit fires.
        m_nResult = OpenUSB(m_nPort);
        if (m_nResult != 0) EndDialog(IDCANCEL);
        return;
    }
    if (m_pRecord == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    // The buffers are one byte longer than the 32 copied in, so the text always ends in a zero.
    char id[33] = {};
    char password[33] = {};
    // If either field is empty, the cached login for the record's eui is used whole; with no
    // cached entry the wait ends.
    if (m_strID.isEmpty() || m_strPassword.isEmpty()) {
        const LoginCacheEntry* entry = FindLogin(m_pRecord->eui);
        if (entry == nullptr) {
            EndDialog(IDCANCEL);
            return;
        }
        std::memcpy(id, entry->id, sizeof id);
        std::memcpy(password, entry->password, sizeof password);
    } else {
        StringToAnsi(m_strID, id, sizeof id - 1);
        StringToAnsi(m_strPassword, password, sizeof password - 1);
    }
    // The outcome arrives as WM_CHILD_STATUS.
    ConnectWSS(m_pRecord->ip, m_pRecord->path, m_pRecord->port, id, password);
    // The plain-text credentials are wiped from the stack once the library has them;
    // explicit_bzero is not removed by the optimizer.
    explicit_bzero(id, sizeof id);
    explicit_bzero(password, sizeof password);
}

void CDlgWait::OnChildStatus(int code) {
    // Every status is kept first, so a failure code reaches the caller unchanged.
    m_nResult = code;
    switch (code) {
        case DEVSTAT_USB_READY:
            SetTimer(kTimerLoad, 200);
            break;
        case DEVSTAT_WSS_READY:
            // A silent connect ends as soon as the connection is up, without loading settings.
            if (m_bSilent) {
                EndDialog(IDOK);
            } else {
                SetTimer(kTimerLoad, 200);
            }
            break;
        case 0:  // the blocks are loaded
            // The 0 becomes the mode's ready code, so the caller sees DEVSTAT_WSS_READY or
            // DEVSTAT_USB_READY.
            if (m_nMode == WAIT_CONNECT) m_nResult = DEVSTAT_WSS_READY;
            if (m_nMode == WAIT_USB) m_nResult = DEVSTAT_USB_READY;
            EndDialog(IDOK);
            break;
        default:
            EndDialog(IDCANCEL);
            break;
    }
}

void CDlgWait::Paint() {
    QPainter target(this);
    const QRect client = rect();
    CMemdc dc(&target, &client);
    dc.FillSolidRect(client, QColor(240, 240, 240));
    if (m_pSpinner) {
        // The strip holds 40-pixel frames side by side: tick 3 takes the square at x 120.
        const QRect frame(kSpinnerSize * m_nTick, 0, kSpinnerSize, kSpinnerSize);
        dc.Painter().drawImage(QPoint(client.width() / 2 - 21, 60), *m_pSpinner, frame);
    }
}

}  // namespace mxbeacon
