/*
 * Base window for the scan lists: it holds a pointer to the scan records, a status text, a flag
 * choosing which of the two is drawn, a selected row index and a vertical scroll bar whose
 * positions are pixels. ShowStatus and ShowRows set that flag, refresh the accessible description
 * and repaint. WindowProc routes size, paint, click, scroll and wheel messages to the handlers
 * here. OnPaint draws the border and white background off screen, clips and shifts to the client
 * area, then calls PaintStatus or the derived PaintRows. Line steps are one row height, so
 * SetScrollRange takes a maximum in pixels.
 */
#include "settings/wlan/scan_list_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "platform/ui/fonts.h"
#include "shared/controls/mem_dc.h"
#include "shared/controls/text_convert.h"

namespace mxbeacon {

using namespace platform;

QFont ScanListFont(bool bold) {
    return MakeFont(QStringLiteral("Arial"), 12, bold ? 700 : 400);
}

QString ScanItemSSID(const ScanItemInfo& item) {
    return Utf8ToString(sizeof item.ssid, item.ssid);
}

CWndScanList::CWndScanList(int rowHeight, const QString& accessibleName)
    : m_nRowHeight(rowHeight), m_font(ScanListFont()) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(accessibleName);
    setFont(m_font);  // what the rows are drawn in, for whoever checks the texts' glyphs
    WantMessages(kWantWheel);
    m_bar = std::make_unique<VScrollBar>(this);
}

CWndScanList::~CWndScanList() = default;

QRect CWndScanList::ClientRect() const {
    // Width drops both borders and the bar's width; both sizes are clamped at 0, so a tiny window
    // gives an empty rectangle rather than a negative one.
    return QRect(kBorder, kBorder, std::max(0, width() - 2 * kBorder - m_bar->Width()),
                 std::max(0, height() - 2 * kBorder));
}

void CWndScanList::ShowStatus(const QString& status) {
    // With the flag at 0, OnPaint draws the status even if records are still attached.
    m_bShowRows = 0;
    m_strStatus = status;
    setAccessibleDescription(status);
    update();
}

void CWndScanList::ShowRows(const ScanItems* items) {
    m_pItems = items;
    m_bShowRows = 1;
    // Null records give an empty description, and OnPaint then draws no rows either.
    setAccessibleDescription(items != nullptr ? DescribeRows() : QString());
    update();
}

void CWndScanList::SetScrollRange(int max) {
    ScrollInfo info;
    info.nMin = 0;
    info.nMax = max;
    // The page is one more than the client height; OnVScroll subtracts it from nMax to get the
    // furthest position.
    info.nPage = ClientRect().height() + 1;
    // Every new range starts at the top.
    info.nPos = 0;
    m_bar->SetScrollInfo(info);
    update();
}

LRESULT CWndScanList::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SIZE: {
            // The bar is placed before the client rectangle is read, because ClientRect subtracts
            // the bar's width.
            m_bar->Place();
            // A page is one client height, whatever the size the rows were shown at.
            ScrollInfo info = m_bar->GetScrollInfo();
            // Only the page changes here; the current position is kept and is not re-clamped until
            // the next scroll.
            info.nPage = ClientRect().height() + 1;
            m_bar->SetScrollInfo(info);
            return 0;
        }
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(QPoint(XFromLParam(lParam), YFromLParam(lParam)));
            // The click is still passed on to the default handling after the selection is made.
            return DefWindowProc(msg, wParam, lParam);
        case WM_VSCROLL:
            OnVScroll(LowWord(wParam));
            return DefWindowProc(msg, wParam, lParam);
        case WM_MOUSEWHEEL: {
            // One row per notch, down for a turn towards the user.
            const int delta = static_cast<std::int16_t>(HighWord(wParam));
            const int notches = std::max(1, std::abs(delta) / WHEEL_DELTA);
            for (int i = 0; i < notches; ++i)
                PostMessage(WM_VSCROLL, MakeWParam(delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0), 0);
            return DefWindowProc(msg, wParam, lParam);
        }
        default:
            return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }
}

void CWndScanList::OnPaint() {
    QPainter target(this);
    const QRect outer = rect();
    {
        // Drawn off screen and copied in one block, so the animation does not flicker.
        CMemdc dc(&target, &outer);
        dc.FillSolidRect(outer, Qt::white);
        dc.Rectangle(outer, QColor(130, 135, 144), std::nullopt);
        const QRect client = ClientRect();
        dc.SaveClip();
        dc.IntersectClipRect(client);
        dc.Painter().translate(client.topLeft());
        dc.SelectFont(m_font);
        dc.SetBkMode(TRANSPARENT);
        const QRect local(QPoint(0, 0), client.size());
        // Status when the flag is 0, rows only when records are attached; otherwise only the
        // border and background show.
        if (m_bShowRows == 0) {
            PaintStatus(dc, local);
        } else if (m_pItems != nullptr) {
            PaintRows(dc, local);
        }
        // The shift and the clip are undone before the block closes, so the painter ends as it
        // began.
        dc.Painter().translate(-client.topLeft());
        dc.RestoreClip();
    }
}

void CWndScanList::PaintStatus(PaintDC& dc, const QRect& client) {
    dc.SetTextColor(Qt::black);
    dc.DrawText(m_strStatus, client, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
}

void CWndScanList::PaintRowBackground(PaintDC& dc, const QRect& row, int index) {
    // Only a selected row is filled; other rows keep the white from OnPaint, and the colour set
    // here is used by the text drawn after it.
    if (index == m_nSelected) {
        dc.FillSolidRect(row, kSelectedFill);
        dc.SetTextColor(Qt::white);
    } else {
        dc.SetTextColor(Qt::black);
    }
}

// The row under the point, counted from the scroll position through the whole client area
// whether or not a record stands there; -1 outside the client area.
void CWndScanList::OnLButtonDown(const QPoint& at) {
    setFocus(Qt::MouseFocusReason);
    const QRect client = ClientRect();
    // Example: scroll position 30, row height 20, client top 1, click at y 15: (30 + 15 - 1) / 20
    // = 2. The index is not checked against the record count.
    m_nSelected = client.contains(at) ? (ScrollPos() + at.y() - client.top()) / m_nRowHeight : -1;
    update();
}

void CWndScanList::OnVScroll(unsigned code) {
    const ScrollInfo info = m_bar->GetScrollInfo();
    // Example: nMin 0, nMax 520, nPage 201 gives limit 320, so a line down from 310 to 330 is
    // clamped back to 320. When the page exceeds the range, the limit falls back to nMin.
    const int limit = std::max(info.nMin, info.nMax - std::max(info.nPage, 1) + 1);
    int pos = info.nPos;
    switch (code) {
        case SB_LINEUP:
            pos -= m_nRowHeight;
            break;
        case SB_LINEDOWN:
            pos += m_nRowHeight;
            break;
        case SB_PAGEUP:
            pos -= info.nPage;
            break;
        case SB_PAGEDOWN:
            pos += info.nPage;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            pos = info.nTrackPos;
            break;
        // Any other code, such as the end of a scroll, returns without moving or repainting.
        default:
            return;
    }
    // The position is kept between nMin and the last position at which a full page still fits.
    m_bar->SetScrollPos(std::clamp(pos, info.nMin, limit));
    update();
}

}  // namespace mxbeacon
