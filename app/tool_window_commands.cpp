// The commands that run a tool window modally while the device is connected: the window gets
// the device states and texts through m_pModalChild, and a network link is closed afterwards.
#include "app/about_dlg.h"
#include "app/cmxbeacon_dlg.h"
#include "app/dlg_console.h"
#include "app/dlg_preferences.h"
#include "app/dlg_status.h"
#include "app/dlg_upgrade_pkg.h"
#include "app/dlg_wait.h"
#include "app/library_callbacks.h"
#include "shared/controls/message_box.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr int kRestartSeconds = 15;  // a device restarting after a firmware change

}  // namespace

void CmxBeaconDlg::OnStatus() {
    const int kind = EnsureMainWindowConnection();
    if (kind == DEVICE_NONE) return;
    CallbackConsole(OnConsoleCallback);
    CDlgStatus status(this);
    m_pModalChild = &status;
    status.DoModal();
    m_pModalChild = nullptr;
    if (kind != DEVICE_USB) DisconnectDevice();
    CallbackConsole(nullptr);
}

void CmxBeaconDlg::OnFirmwareChange() {
    CDlgUpgradePKG upgrade(this);
    const int kind = EnsureMainWindowConnection();
    if (kind == DEVICE_NONE) return;
    upgrade.locatorKey = QString::fromLatin1(m_szProductName);
    m_pModalChild = &upgrade;
    upgrade.DoModal();
    m_pModalChild = nullptr;
    const int result = upgrade.result;
    if (kind != DEVICE_USB) DisconnectDevice();
    if (result != 0) return;  // 0: the change ran to its end
    if (kind != DEVICE_USB) {
        CDlgWait wait(this);
        wait.m_nMode = WAIT_FIRMWARE;
        wait.m_nSeconds = kRestartSeconds;
        wait.DoModal();
    }
    ShowMessageBoxId(148, this, 48);
}

void CmxBeaconDlg::OnConsole() {
    CDlgConsole console(this);
    const int kind = EnsureMainWindowConnection();
    if (kind == DEVICE_NONE) return;
    CallbackOutput(OnOutputCallback);
    CallbackFirmwareLog(OnFirmwareLogCallback);
    CallbackConsole(OnConsoleCallback);
    m_pModalChild = &console;
    console.DoModal();
    m_pModalChild = nullptr;
    CallbackOutput(nullptr);
    CallbackFirmwareLog(nullptr);
    CallbackConsole(nullptr);
    if (kind != DEVICE_USB) DisconnectDevice();
}

void CmxBeaconDlg::OnPreferences() {
    CDlgPreferences preferences(this);
    preferences.DoModal();
}

void CmxBeaconDlg::OnSoftwareInfo() {
    CAboutDlg about(this);
    about.DoModal();
}

}  // namespace mxbeacon
