#pragma once
// The USB search page: the devices' virtual COM ports listed afresh each time the drop-down list
// opens, Open and Close, and the connected device's row.

#include <QComboBox>

#include "app/device_record_page.h"

namespace mxbeacon {

class CDlgUSB : public CDeviceRecordPage {
  public:
    static constexpr int kTemplate = 131;
    static constexpr int kLabel = 1091;
    static constexpr int kPort = 1092;
    static constexpr int kOpen = 1093;
    static constexpr int kClose = 1094;
    // Timers.
    static constexpr int kTimerCloseList = 1;  // the empty list closes after 100 ms
    static constexpr int kTimerReopen = 2;     // armed by the main dialog

    CDlgUSB() : CDeviceRecordPage(kTemplate) {}

    // Back to the closed state without rows; after a disconnect.
    void ResetUSBPage();

    QComboBox* m_comboPort = nullptr;

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void LayoutControls(int cx, int cy) override;

  private:
    void OnPortDropDown();
    void OnOpenPort();
    void OnClosePort();
    // Open: the combo disabled and Close shown; closed: the combo enabled and Open shown.
    void ShowPortState(bool open);
};

}  // namespace mxbeacon
