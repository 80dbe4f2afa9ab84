#pragma once
// The access points of a scan, one 20-pixel row each: the signal bars with the padlock over them
// for a secured access point, then the SSID.

#include <QImage>
#include <memory>

#include "settings/wlan/scan_list_window.h"

namespace mxbeacon {

class CWndAPList : public CWndScanList {
  public:
    static constexpr int kRowHeight = 20;
    static constexpr int kImageLock = 144;
    static constexpr int kImageSignal1 = 145;  // one bar; 146 to 148 two to four
    static constexpr int kIconX = 3;
    static constexpr int kTextX = 25;
    // Security bits of a record that mark a secured access point.
    static constexpr std::uint8_t kSecurityBits = 0x07;

    CWndAPList();
    ~CWndAPList() override;

    // The bars image for a signal value (smaller is stronger): 1 to 4.
    static int SignalBars(std::int32_t signal);

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void PaintRows(platform::PaintDC& dc, const QRect& client) override;
    QString DescribeRows() const override;

  private:
    std::unique_ptr<QImage> m_pImageLock;
    std::unique_ptr<QImage> m_pImageSignal1;
    std::unique_ptr<QImage> m_pImageSignal2;
    std::unique_ptr<QImage> m_pImageSignal3;
    std::unique_ptr<QImage> m_pImageSignal4;
};

}  // namespace mxbeacon
