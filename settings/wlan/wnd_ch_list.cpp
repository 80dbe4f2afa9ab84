/*
 * The channel list has a fixed row for each channel from 1 to 13. For every painted row,
 * ChannelNames scans all records for that channel and returns the joined SSIDs and their count.
 * The top half of the row holds the bold heading and the bottom half the names. Records on any
 * other channel never appear.
 */
#include "settings/wlan/wnd_ch_list.h"

#include "platform/ui/resources.h"

namespace mxbeacon {

using namespace platform;

namespace {
constexpr int kStrChannelsName = 245;  // the list's name for screen readers
}

CWndCHList::CWndCHList()
    : CWndScanList(kRowHeight, ResourceString(kStrChannelsName)), m_fontBold(ScanListFont(true)) {}

// No match gives an empty string and a count of 0. An SSID heard twice on a channel is listed
// twice.
QString CWndCHList::ChannelNames(const ScanItems& items, int channel, int* count) {
    QStringList names;
    for (const ScanItemInfo& item : items) {
        if (item.channel == channel) names << ScanItemSSID(item);
    }
    *count = static_cast<int>(names.size());
    return names.join(u',');
}

void CWndCHList::PaintRows(PaintDC& dc, const QRect& client) {
    // An empty scan shows no rows at all.
    if (m_pItems->empty()) return;
    const int pos = ScrollPos();
    int row = pos / m_nRowHeight;
    constexpr unsigned kLine = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS;
    for (int top = -(pos % m_nRowHeight); top <= client.bottom() && row < kChannels;
         top += m_nRowHeight, ++row) {
        // Row 0 is channel 1.
        const int channel = row + 1;
        int count = 0;
        const QString names = ChannelNames(*m_pItems, channel, &count);
        PaintRowBackground(dc, QRect(0, top, client.width(), m_nRowHeight), row);
        // The bold font is selected for each heading and the regular one restored after it, so the
        // names line and the next row are drawn in m_font.
        dc.SelectFont(m_fontBold);
        dc.DrawText(QString::asprintf("Channel %d(%d)", channel, count),
                    QRect(3, top, client.width() - 3, m_nRowHeight / 2), kLine | DT_VCENTER);
        dc.SelectFont(m_font);
        dc.DrawText(names, QRect(6, top + m_nRowHeight / 2, client.width() - 6, m_nRowHeight / 2),
                    kLine);
    }
}

QString CWndCHList::DescribeRows() const {
    // An empty scan gives an empty description, in step with PaintRows, which then paints no rows.
    if (m_pItems->empty()) return QString();
    QStringList rows;
    for (int channel = 1; channel <= kChannels; ++channel) {
        int count = 0;
        const QString names = ChannelNames(*m_pItems, channel, &count);
        rows << QString::asprintf("Channel %d(%d)", channel, count) + u' ' + names;
    }
    return rows.join(u'\n');
}

}  // namespace mxbeacon
