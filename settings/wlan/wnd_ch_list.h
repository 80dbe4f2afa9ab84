#pragma once
// The channels 1 to 13 after a scan, one 40-pixel row each: "Channel c(n)" in bold, and below it
// the SSIDs heard on that channel.

#include "settings/wlan/scan_list_window.h"

namespace mxbeacon {

class CWndCHList : public CWndScanList {
  public:
    static constexpr int kRowHeight = 40;
    static constexpr int kChannels = 13;

    CWndCHList();

    // The names heard on channel `channel` (in scan order, joined with ","), and their count.
    static QString ChannelNames(const ScanItems& items, int channel, int* count);

  protected:
    void PaintRows(platform::PaintDC& dc, const QRect& client) override;
    QString DescribeRows() const override;

  private:
    QFont m_fontBold;
};

}  // namespace mxbeacon
