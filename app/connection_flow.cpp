// The main dialog's connects: a network device is connected, identified, logged in and its
// blocks read, then the link is closed again and reopened silently whenever a command needs the
// device; a USB device stays open. Device states map to the messages of the status table.
#include <string.h>
#include <cstring>

#include "app/cmxbeacon_dlg.h"
#include "app/dlg_wait.h"
#include "app/host_route.h"
#include "shared/controls/message_box.h"
#include "shared/controls/text_convert.h"
#include "shared/dlg_login.h"
#include "shared/gateway/gateway_blocks.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

// A block shorter than its header and one item holds no settings.
constexpr int kSmallestBlock = 16;

// Fills `out` (24 bytes) with the device's MAC text, ':' between the bytes.
void ReadMacText(char (&out)[24]) {
    std::memset(out, 0, sizeof out);
    GetMAC(out, ':');
}

}  // namespace

LRESULT CmxBeaconDlg::OnConnectNetwork(const _NETWORK* record, bool silent) {
    CDlgWait wait(this);
    m_bExpectDisconnect = 0;
    if (record != nullptr) {
        if (SendMessage(WM_CONFIRM_DISCONNECT) == 0) return 0;
        std::memcpy(&m_Device, record, sizeof m_Device);
    }
    const bool lanRecord = m_Device.eui[0] != '\0';
    if (lanRecord) {
        // A device outside every subnet of the adapter that heard it is reached on-link through
        // that adapter. Its login comes from the cache, inside the wait dialog.
        if (IsDottedQuad(m_Device.ip) &&
            IsOnAdapterSubnet(m_route, m_Device.adapterIndex, m_Device.ip) == 0) {
            AddHostRoute(m_route, m_Device.ip);
        }
    } else {
        CDlgLogin login(this);
        login.m_strID = m_strLoginID;
        login.m_strPassword = m_strLoginPassword;
        if (login.DoModal() != IDOK) return 0;
        wait.m_strID = m_strLoginID = login.m_strID;
        wait.m_strPassword = m_strLoginPassword = login.m_strPassword;
    }

    wait.m_nMode = WAIT_CONNECT;
    wait.m_pRecord = &m_Device;
    wait.m_bSilent = silent ? 1 : 0;
    m_pWaitDlg = &wait;
    wait.DoModal();
    m_pWaitDlg = nullptr;

    if (wait.m_nResult == DEVSTAT_WSS_READY) {
        m_nDeviceKind = lanRecord ? DEVICE_LAN : DEVICE_REMOTE;
        if (!lanRecord) {
            char mac[24];
            ReadMacText(mac);
            char comment[sizeof m_Settings.comment + 1] = {};
            std::memcpy(comment, m_Settings.comment, sizeof m_Settings.comment);
            m_dlgRemote.SetDeviceRecord(mac, GetProductName(), GetIPv4(), comment);
        }
        // The blocks are in memory; commands reconnect when they need the device.
        if (!silent) DisconnectDevice();
        return 1;
    }
    DisconnectDevice();
    switch (wait.m_nResult) {
        case DEVSTAT_LOGIN_FAILED:
            ShowMessageBoxId(111, this, 48);
            return -1;
        case DEVSTAT_ACCESS_DENIED:
            ShowMessageBoxId(110, this, 48);
            return 0;
        case DEVSTAT_WSS_CONNECT_FAILED:
        case DEVSTAT_WSS_CLOSED:
        case CDlgWait::kLoadFailed:
            ShowMessageBoxId(112, this, 48);
            return 0;
        default:
            if (wait.m_bTimedOut) ShowMessageBoxId(112, this, 48);
            return 0;
    }
}

LRESULT CmxBeaconDlg::OnConnectUSB(int port) {
    CDlgWait wait(this);
    m_bExpectDisconnect = 0;
    if (SendMessage(WM_CONFIRM_DISCONNECT) == 0) return 0;

    wait.m_nPort = port;
    wait.m_nMode = WAIT_USB;
    m_pWaitDlg = &wait;
    wait.DoModal();
    m_pWaitDlg = nullptr;

    if (wait.m_nResult == DEVSTAT_USB_READY) {
        const bool supported = IsPkgware() != 0 || GatewayDeviceFlag != 0;
        if (supported) {
            m_nDeviceKind = DEVICE_USB;
            char mac[24];
            ReadMacText(mac);
            char comment[sizeof m_Settings.comment + 1] = {};
            std::memcpy(comment, m_Settings.comment, sizeof m_Settings.comment);
            m_dlgUSB.SetDeviceRecord(mac, GetProductName(), GetIPv4(), comment);
            return 1;
        }
        DisconnectDevice();
        RefreshSearchPage();
        SendMessage(WM_CLEAR_DEVICE);
        ShowMessageBoxId(154, this, 48);
        return 0;
    }
    DisconnectDevice();
    m_dlgUSB.ResetUSBPage();
    switch (wait.m_nResult) {
        case DEVSTAT_ACCESS_DENIED:
        case USBOPEN_IN_USE:
            ShowMessageBoxId(143, this, 48);
            break;
        case USBOPEN_NO_PERMISSION:
            ShowMessageBoxId(165, this, 48);
            break;
        case DEVSTAT_USB_BOOTLOADER:
            ShowMessageBoxId(153, this, 48);
            break;
        case DEVSTAT_LOGIN_FAILED:
            ShowMessageBoxId(111, this, 48);
            m_dlgUSB.SetTimer(2, 200);  // the page opens the port again and the device asks again
            break;
        case DEVSTAT_NO_CREDENTIALS:
            break;  // the login dialog was cancelled
        default:
            ShowMessageBoxId(112, this, 48);
            break;
    }
    return 0;
}

LRESULT CmxBeaconDlg::OnEnsureConnection() {
    switch (m_nDeviceKind) {
        case DEVICE_LAN:
        case DEVICE_REMOTE:
            // A silent reconnect reads no blocks: the edits in memory survive it.
            if (MainWindow() && MainWindow()->SendMessage(WM_CONNECT_NETWORK, 0, 1) == 1)
                return m_nDeviceKind;
            return 0;
        case DEVICE_USB:
            return IsOpenedUSB() ? DEVICE_USB : 0;
        default:
            return 0;
    }
}

LRESULT CmxBeaconDlg::OnConfirmDisconnect() {
    if (GetConnectType() != CONNECT_NONE) {
        if (ShowMessageBoxId(108, this, 36) != IDYES) return 0;
        DisconnectDevice();
    }
    RefreshSearchPage();
    SendMessage(WM_CLEAR_DEVICE);
    return 1;
}

LRESULT CmxBeaconDlg::OnDisconnect(bool clear) {
    DisconnectDevice();
    if (clear) {
        RefreshSearchPage();
        SendMessage(WM_CLEAR_DEVICE);
    }
    return 1;
}

LRESULT CmxBeaconDlg::OnLoginRequest(char* id, char* password) {
    CDlgLogin login(this);
    login.m_strID = m_strLoginID;
    login.m_strPassword = m_strLoginPassword;
    if (login.DoModal() == IDOK && id != nullptr && password != nullptr) {
        m_strLoginID = login.m_strID;
        m_strLoginPassword = login.m_strPassword;
        // The library's buffers hold 33 bytes: 32 of text stay terminated.
        explicit_bzero(id, 33);
        explicit_bzero(password, 33);
        StringToAnsi(m_strLoginID, id, 32);
        StringToAnsi(m_strLoginPassword, password, 32);
    }
    return 1;
}

void CmxBeaconDlg::LoadGatewayTables() {
    const std::span<const std::uint8_t> block(m_pENVSBuffer.get(), kBlockSize);
    GatewayPortCount = GetGatewayPortCount(block);
    if (GatewayPortCount > 0) {
        LoadGatewayPorts(block);
    } else {
        FreeGatewayPorts();  // an earlier gateway's table must not go into this block
    }
}

LRESULT CmxBeaconDlg::OnLoadSettings() {
    m_nENVSLength = 0;
    m_nAPPENVLength = 0;
    std::memset(m_pENVSBuffer.get(), 0, kBlockSize);
    std::memset(m_pAPPENVBuffer.get(), 0, kBlockSize);
    m_Settings = ENVSInfo{};
    DeviceIdentity = DeviceIdentityRecord{};
    GatewayDeviceFlag = IsGatewayModel(GetProductName());
    ClearGatewaySSHRecord();  // no SSH user of another device

    m_nENVSLength = GetENVS(m_pENVSBuffer.get());
    const bool decoded =
        m_nENVSLength >= kSmallestBlock && DecodeENVS(m_pENVSBuffer.get(), &m_Settings) == ENVS_OK;
    m_nAPPENVLength = GetAPPENV(m_pAPPENVBuffer.get());
    if (!decoded || !IsConnected()) {
        // A block that did not come whole, or a link lost while reading: no pages of zeros.
        m_Settings = ENVSInfo{};
        if (m_pWaitDlg) {
            m_pWaitDlg->SendMessage(WM_CHILD_STATUS, static_cast<WPARAM>(CDlgWait::kLoadFailed));
        }
        return 1;
    }
    m_bUsableWLAN = UsableWLAN();
    m_bUsableIPv6 = UsableIPv6();
    m_bUsableLAN = UsableLAN();
    LoadGatewayTables();

    ShowSettingsPages();
    std::memset(m_szProductName, 0, sizeof m_szProductName);
    std::memcpy(m_szProductName, m_Settings.device, sizeof m_szProductName - 1);
    if (m_pWaitDlg) m_pWaitDlg->SendMessage(WM_CHILD_STATUS, 0, 0);

    FillDeviceIdentity();
    return 1;
}

}  // namespace mxbeacon
