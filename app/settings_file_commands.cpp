// Save, settings export and import, and reboot: the commands that move the device settings
// block between the pages, the device and files.
#include <QFile>
#include <cstring>
#include <vector>

#include "app/cmxbeacon_dlg.h"
#include "platform/ui/file_dialog.h"
#include "shared/controls/block_file.h"
#include "shared/controls/message_box.h"
#include "shared/gateway/gateway_blocks.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

const QString kExportFilter = QStringLiteral("vxk file(*.vxk)|*.vxk||");
constexpr int kBlockHeaderSize = 16;
// The export holds the WLAN key and the 802.1X password: only its owner may read it.
constexpr unsigned kExportFileMode = 0600;

}  // namespace

bool CmxBeaconDlg::StorePages(int mode) {
    for (Dialog* page : m_listPages) {
        if (page->SendMessage(WM_SAVE_SETTINGS, static_cast<WPARAM>(mode)) == 0) return false;
    }
    return true;
}

void CmxBeaconDlg::OnSave() {
    if (!StorePages(0)) return;
    StoreGatewayPorts(std::span(m_pENVSBuffer.get(), kBlockSize));
    const int kind = EnsureMainWindowConnection();
    if (kind == DEVICE_NONE) return;
    if (ApplyPasswordChange(&m_dlgSecurity) == 0) {
        if (kind != DEVICE_USB) DisconnectDevice();
        return;
    }
    const bool encoded = EncodeENVS(m_pENVSBuffer.get(), &m_Settings) == ENVS_OK;
    if (!encoded || SetENVS(m_pENVSBuffer.get()) < 1) {
        // Nothing reached the device: the pages and their edits stay for another try.
        if (kind != DEVICE_USB) DisconnectDevice();
        ShowMessageBoxId(164, this, 48);
        return;
    }
    m_bExpectDisconnect = 1;
    Reboot(100);
    ShowMessageBoxId(131, this, 48);
    if (kind == DEVICE_USB) m_dlgUSB.SetTimer(2, 200);  // the USB page opens its port again
}

void CmxBeaconDlg::OnExportSettings() {
    FileDialogRequest request;
    request.save = true;
    request.filter = kExportFilter;
    request.defaultExtension = QStringLiteral("vxk");
    const std::optional<QString> path = RunFileDialog(this, request);
    if (!path) return;
    if (!StorePages(1)) return;
    if (m_nENVSLength < kBlockHeaderSize) return;
    if (EncodeENVS(m_pENVSBuffer.get(), &m_Settings) != ENVS_OK) {
        ShowMessageBoxId(164, this, 48);
        return;
    }
    if (WriteBlockFile(m_pENVSBuffer.get(), m_nENVSLength, *path, kExportFileMode) ==
        m_nENVSLength) {
        ShowMessageBoxId(131, this, 48);
    }
}

void CmxBeaconDlg::OnImportSettings() {
    FileDialogRequest request;
    request.filter = kExportFilter;
    const std::optional<QString> path = RunFileDialog(this, request);
    if (path) ImportSettingsFile(*path);
}

int CmxBeaconDlg::ImportSettingsFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("File could not be opened"), this, 0);
        return 0;
    }
    // The file is one block as the device keeps it: a header that fits the file, within the
    // block buffer. The library reads what the header claims, so it gets a whole buffer.
    const qint64 size = file.size();
    std::vector<std::uint8_t> bytes(kBlockSize, 0);
    const bool sized = size >= kBlockHeaderSize && size <= kBlockSize &&
                       file.read(reinterpret_cast<char*>(bytes.data()), size) == size;
    file.close();
    const qint64 claimed = bytes[4] | (bytes[5] << 8);
    if (!sized || claimed < kBlockHeaderSize || claimed > size) {
        ShowMessageBoxId(134, this, 48);
        return 0;
    }
    char name[ENVS_DEVICE_NAME_SIZE] = {};
    if (GetDevice(bytes.data(), name) == 0 || std::strcmp(name, m_szProductName) != 0) {
        ShowMessageBoxId(134, this, 48);
        return 0;
    }
    // The file's values go into a copy of the device's block, taken only when it decodes.
    std::vector<std::uint8_t> block(m_pENVSBuffer.get(), m_pENVSBuffer.get() + kBlockSize);
    ENVSInfo settings{};
    if (CopyENVS(block.data(), bytes.data()) == 0 ||
        DecodeENVS(block.data(), &settings) != ENVS_OK) {
        ShowMessageBoxId(134, this, 48);
        return 0;
    }
    std::memcpy(m_pENVSBuffer.get(), block.data(), kBlockSize);
    m_Settings = settings;

    if (m_pCurrentPage) m_pCurrentPage->hide();
    LoadGatewayTables();
    LoadNetworkPage(&m_dlgNetwork, &m_Settings, m_bUsableIPv6);
    LoadWLANPage(&m_dlgWLAN, &m_Settings, m_bUsableLAN);
    LoadGeneralPage(m_pAPPENVBuffer.get(), &m_Settings, &m_dlgGeneral, m_pENVSBuffer.get());
    LoadAccessFlags(&m_Settings, &m_dlgSecurity);
    if (m_pCurrentPage) m_pCurrentPage->show();
    return 1;
}

void CmxBeaconDlg::OnReboot() {
    const int kind = EnsureMainWindowConnection();
    if (kind == DEVICE_NONE) {
        ShowMessageBoxId(112, this, 48);
        return;
    }
    if (ShowMessageBoxId(158, this, 36) == IDYES) {
        // Not expected: the restart is handled as a lost connection and clears the settings.
        Reboot(100);
    } else if (kind != DEVICE_USB) {
        DisconnectDevice();
    }
}

}  // namespace mxbeacon
