#include "app/dlg_usb.h"

#include "platform/core/usb_serial_ports.h"
#include "platform/ui/controls.h"
#include "shared/app_settings.h"
#include "shared/controls/message_box.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

bool CDlgUSB::OnInitDialog() {
    Dialog::OnInitDialog();
    m_comboPort = Item<QComboBox>(kPort);
    CreateList(true);
    LoadColumnLayout(g_appSettings.head3);
    ShowPortState(false);
    m_list->DeleteAllItems();
    return true;
}

void CDlgUSB::LayoutControls(int, int) {
    GetDlgItem(kLabel)->setGeometry(10, 10, kLabelWidth, 20);
    m_comboPort->setGeometry(40, 9, 140, 24);
    GetDlgItem(kOpen)->setGeometry(185, 7, 55, 25);
    GetDlgItem(kClose)->setGeometry(185, 7, 55, 25);
}

void CDlgUSB::ShowPortState(bool open) {
    m_comboPort->setEnabled(!open);
    ShowDlgItem(kOpen, !open);
    ShowDlgItem(kClose, open);
}

void CDlgUSB::ResetUSBPage() {
    m_list->clearSelection();
    ShowPortState(false);
    m_list->DeleteAllItems();
}

void CDlgUSB::OnPortDropDown() {
    m_comboPort->clear();
    const int count = GetUSBCount();
    if (count >= 1) {
        // The system names the port by its device: COM number N is /dev/ttyACM<N>.
        for (int i = 0; i < count; ++i)
            m_comboPort->addItem(QStringLiteral("USB - ttyACM%1").arg(GetUSBPort(i)));
        return;
    }
    ShowMessageBoxId(141, this, 48);
    SetTimer(kTimerCloseList, 100);
}

void CDlgUSB::OnOpenPort() {
    const int selected = m_comboPort->currentIndex();
    if (selected < 0) return;
    MessageTarget* main = MainWindow();
    const WPARAM port = static_cast<WPARAM>(GetUSBPort(selected));
    if (main != nullptr && main->SendMessage(WM_CONNECT_USB, port, 0) == 1) ShowPortState(true);
}

void CDlgUSB::ReopenPort() {
    const int selected = m_comboPort->currentIndex();
    if (selected < 0) return;
    // After a Save the device restarts and its port is away for a while: it is opened once it is
    // back and free, within the limit the library gives a port after the firmware switch. A port
    // that stays away is opened all the same, and that open says what went wrong.
    const std::string path = platform::UsbSerialPortPath(GetUSBPort(selected));
    const auto keepWaiting = [this] { return m_bWaitingForPort && window()->isVisible(); };
    m_bWaitingForPort = true;
    platform::WaitForSerialPort(path, m_nPortReturnLimitMs, keepWaiting);
    const bool open = keepWaiting();  // not when Close was pressed or the program is ending
    m_bWaitingForPort = false;
    if (open) OnOpenPort();
}

void CDlgUSB::OnClosePort() {
    m_bWaitingForPort = false;
    if (MessageTarget* main = MainWindow()) {
        main->SendMessage(WM_DISCONNECT, 0, 0);
        main->SendMessage(WM_CLEAR_DEVICE, 0, 0);
    }
    ShowPortState(false);
    m_list->DeleteAllItems();
}

LRESULT CDlgUSB::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(LowWord(wParam));
        const UINT code = HighWord(wParam);
        if (id == kPort && code == CBN_DROPDOWN) {
            OnPortDropDown();
            return 0;
        }
        if (id == kOpen && code == BN_CLICKED) {
            if (!m_bWaitingForPort) OnOpenPort();  // the port is opened when it is back
            return 0;
        }
        if (id == kClose && code == BN_CLICKED) {
            OnClosePort();
            return 0;
        }
    } else if (msg == WM_TIMER) {
        if (wParam == kTimerCloseList) {
            KillTimer(kTimerCloseList);
            ComboShowDropDown(m_comboPort, false);
            return 0;
        }
        if (wParam == kTimerReopen) {
            KillTimer(kTimerReopen);
            ReopenPort();
            return 0;
        }
    }
    return CDeviceRecordPage::WindowProc(msg, wParam, lParam);
}

}  // namespace mxbeacon
