#pragma once
// The USB search page: the devices' virtual COM ports listed afresh each time the drop-down list
// opens, Open and Close, and the connected device's row.

#include <QComboBox>
#include <cstdint>

#include "app/device_record_page.h"
#include "platform/core/serial_port.h"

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
    static constexpr int kTimerReopen = 2;     // armed by the main dialog; waits for the port

    CDlgUSB() : CDeviceRecordPage(kTemplate) {}

    // Back to the closed state without rows; after a disconnect.
    void ResetUSBPage();

    QComboBox* m_comboPort = nullptr;
    // How long the reopen waits for the port: the library's limit after the firmware switch.
    // Tests shorten it.
    std::uint32_t m_nPortReturnLimitMs = platform::kSerialPortReturnLimitMs;

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void LayoutControls(int cx, int cy) override;

  private:
    void OnPortDropDown();
    void OnOpenPort();
    // The reopen timer: waits for the port to be back, then opens it.
    void ReopenPort();
    void OnClosePort();
    // Open: the combo disabled and Close shown; closed: the combo enabled and Open shown.
    void ShowPortState(bool open);

    // Set while ReopenPort waits; Open does nothing then, and Close ends the wait.
    bool m_bWaitingForPort = false;
};

}  // namespace mxbeacon
