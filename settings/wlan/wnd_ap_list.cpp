/*
 * The access-point list loads its five PNG icons when it is created and paints each visible record
 * as one row: the signal-bar image picked by SignalBars, the padlock drawn at the same spot when
 * any security bit is set, then the SSID. An icon that failed to load is skipped, and the row is
 * still drawn. DescribeRows lists the SSIDs, one per line.
 */
#include "settings/wlan/wnd_ap_list.h"

#include "platform/ui/resources.h"
#include "shared/controls/gdiplus_util.h"

namespace mxbeacon {

using namespace platform;

namespace {
constexpr int kStrAccessPointsName = 244;  // the list's name for screen readers
}

CWndAPList::CWndAPList() : CWndScanList(kRowHeight, ResourceString(kStrAccessPointsName)) {}

CWndAPList::~CWndAPList() = default;

// The thresholds include their upper bound: 50 gives 4 bars, 55 gives 3, 70 gives 2 and 71 gives
// 1.
int CWndAPList::SignalBars(std::int32_t signal) {
    if (signal <= 50) return 4;
    if (signal <= 60) return 3;
    if (signal <= 70) return 2;
    return 1;
}

LRESULT CWndAPList::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        const CGdiPlusUtil images;
        m_pImageLock = images.LoadImageFromResource(kImageLock);
        m_pImageSignal1 = images.LoadImageFromResource(kImageSignal1);
        // The two-, three- and four-bar images are taken as the ids that follow the one-bar image.
        m_pImageSignal2 = images.LoadImageFromResource(kImageSignal1 + 1);
        m_pImageSignal3 = images.LoadImageFromResource(kImageSignal1 + 2);
        m_pImageSignal4 = images.LoadImageFromResource(kImageSignal1 + 3);
        // WM_CREATE is handled here alone and does not reach the base WindowProc.
        return 0;
    }
    return CWndScanList::WindowProc(msg, wParam, lParam);
}

void CWndAPList::PaintRows(PaintDC& dc, const QRect& client) {
    const ScanItems& items = *m_pItems;
    const int pos = ScrollPos();
    // The first visible record, and below it the offset of its partly scrolled-off top. Example:
    // position 45 and rows of 20 give index 2 and top -5.
    int index = pos / m_nRowHeight;
    const QImage* bars[] = {m_pImageSignal1.get(), m_pImageSignal2.get(), m_pImageSignal3.get(),
                            m_pImageSignal4.get()};
    // Painting stops at the first row below the client area or at the end of the records.
    for (int top = -(pos % m_nRowHeight);
         top <= client.bottom() && index < static_cast<int>(items.size());
         top += m_nRowHeight, ++index) {
        const ScanItemInfo& item = items[static_cast<std::size_t>(index)];
        const QRect row(0, top, client.width(), m_nRowHeight);
        PaintRowBackground(dc, row, index);
        const auto draw = [&](const QImage* image) {
            if (image == nullptr) return;
            dc.DrawImage(QPoint(kIconX, top + (m_nRowHeight - image->height()) / 2), *image);
        };
        // SignalBars gives 1 to 4, which picks entries 0 to 3.
        draw(bars[SignalBars(item.signal) - 1]);
        // The padlock is drawn after the bars at the same x, so it lies over them.
        if (item.flags & kSecurityBits) draw(m_pImageLock.get());
        dc.DrawText(ScanItemSSID(item), QRect(kTextX, top, client.width() - kTextX, m_nRowHeight),
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    }
}

QString CWndAPList::DescribeRows() const {
    QStringList rows;
    for (const ScanItemInfo& item : *m_pItems) rows << ScanItemSSID(item);
    return rows.join(u'\n');
}

}  // namespace mxbeacon
