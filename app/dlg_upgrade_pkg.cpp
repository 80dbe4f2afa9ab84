/*
 * Runs the firmware upgrade in one of two modes picked by radio buttons. Online fetches the
 * server's locator entry and downloads the package; Manual reads a .vxk file whose package name
 * must match the device's. Both modes confirm the version and then arm the transfer timer, whose
 * OnTransfer hands the bytes to ChangePkgware. That call's progress callback reaches the dialog
 * through the static s_open as WM_UPGRADE_PROGRESS. After the main dialog reports that the link
 * ended, the end timer waits until ChangePkgware has returned, then sets result and closes.
 */
#include "app/dlg_upgrade_pkg.h"

#include <QFile>

#include "app/update/https_download.h"
#include "app/update/update_server.h"
#include "app/update/version_numbers.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/message_box.h"
#include "shared/page_messages.h"
#include "vexorlib.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr std::uintptr_t kTransferTimer = 1;
constexpr std::uintptr_t kEndTimer = 20;

// Returns the lowered text before the first comma. For example, "Abc,rest" gives "abc"; ",rest"
// and a text with no comma give an empty name.
QByteArray PackageName(const QByteArray& info) {
    const qsizetype comma = info.indexOf(',');
    return comma < 0 ? QByteArray() : info.left(comma).toLower();
}

}  // namespace

CDlgUpgradePKG* CDlgUpgradePKG::s_open = nullptr;

bool IsSamePackageName(const QByteArray& fileInfo, const QByteArray& deviceInfo) {
    const QByteArray name = PackageName(fileInfo);
    // An empty name matches nothing, so two texts without a comma never count as the same package.
    return !name.isEmpty() && name == PackageName(deviceInfo);
}

bool ConfirmPackageVersion(std::int64_t newVersion, std::int64_t currentVersion, QWidget* owner) {
    // Equal versions ask with strings 146 and 147. Otherwise string 137 is followed by the change,
    // e.g. current 12 and new 15 give "(p12 -> p15)".
    const QString text =
        newVersion == currentVersion
            ? QStringLiteral("%1\r\n%2").arg(ResourceString(146), ResourceString(147))
            : QStringLiteral("%1\r\n(p%2 -> p%3)")
                  .arg(ResourceString(137))
                  .arg(currentVersion)
                  .arg(newVersion);
    return ShowMessageBox(text, owner, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

CDlgUpgradePKG::CDlgUpgradePKG(QWidget* owner) : Dialog(kTemplate, owner) {}

CDlgUpgradePKG::~CDlgUpgradePKG() {
    // Clears the pointer only while it still names this dialog, so a newer open one stays
    // reachable.
    if (s_open == this) s_open = nullptr;
}

void CDlgUpgradePKG::OnUpgradeProgress(int bytesDone) {
    // ChangePkgware calls this with the bytes sent so far; with no open dialog the count is
    // dropped.
    if (s_open) s_open->SendMessage(WM_UPGRADE_PROGRESS, static_cast<WPARAM>(bytesDone), 0);
}

bool CDlgUpgradePKG::OnInitDialog() {
    Dialog::OnInitDialog();
    progress = Item<QProgressBar>(kProgress);
    // Opens in Online mode, with the file controls hidden and Upgrade enabled.
    CheckRadioButton(kOnline, kManual, kOnline);
    ShowDlgItem(kSelectFile, false);
    ShowDlgItem(kPath, false);
    EnableDlgItem(kUpgrade, true);

    const char* info = GetPkgwareInfomation();
    // The device text is cut to kInfoBytes (63). A null text gives an empty one, whose empty name
    // matches no file.
    deviceInfo = QByteArray(info ? info : "").left(kInfoBytes);
    SetDlgItemText(kInfo, QStringLiteral("Pkgware : %1").arg(QString::fromUtf8(deviceInfo)));

    ShowDlgItem(kStatus, false);
    progress->setVisible(false);
    locator = LocatorEntry{};
    // s_open is set last, so progress messages only reach a dialog whose bar is already found.
    s_open = this;
    return true;
}

bool CDlgUpgradePKG::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

LRESULT CDlgUpgradePKG::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_UPGRADE_PROGRESS:
            ShowProgress(static_cast<qint64>(wParam));
            return 1;
        case WM_CHILD_STATUS:
            OnChildStatus();
            return 1;
        case WM_DESTROY:
            // Clearing s_open at destruction of the window makes later callbacks drop their
            // progress, and the package bytes are released here.
            if (s_open == this) s_open = nullptr;
            data.clear();
            break;
        case WM_TIMER:
            if (wParam == kTransferTimer) {
                OnTransfer();
                return 0;
            }
            if (wParam == kEndTimer) {
                OnEndTimer();
                return 0;
            }
            break;
        case WM_COMMAND:
            if (HighWord(wParam) == BN_CLICKED) {
                switch (LowWord(wParam)) {
                    case kOnline:
                    case kManual:
                        OnModeChanged(LowWord(wParam));
                        return 0;
                    case kSelectFile:
                        OnSelectFile();
                        return 0;
                    case kUpgrade:
                        OnUpgrade();
                        return 0;
                }
            }
            break;
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgUpgradePKG::OnModeChanged(int id) {
    const bool manual = id == kManual;
    ShowDlgItem(kSelectFile, manual);
    ShowDlgItem(kPath, manual);
    // Manual mode enables Upgrade only after a file was accepted; Online mode always enables it.
    EnableDlgItem(kUpgrade, !manual || !filePath.isEmpty());
}

void CDlgUpgradePKG::OnSelectFile() {
    FileDialogRequest request;
    request.filter = QStringLiteral("vxk file(*.vxk)|*.vxk||");
    request.title = QStringLiteral("Select a vxk file");
    const std::optional<QString> chosen = RunFileDialog(this, request);
    // Cancelling the file dialog keeps the previous file and state.
    if (!chosen) return;
    const bool accepted = ReadPackageFile(*chosen);
    // A rejected file clears the shown path and disables Upgrade; ReadPackageFile has already
    // emptied data.
    filePath = accepted ? *chosen : QString();
    SetDlgItemText(kPath, filePath);
    EnableDlgItem(kUpgrade, accepted);
}

bool CDlgUpgradePKG::ReadPackageFile(const QString& path) {
    // Both buffers are emptied first, so any refusal below leaves nothing to send.
    data.clear();
    fileInfo.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("File could not be opened"), this, MB_OK);
        return false;
    }
    // The size is checked before reading, so a file over kMaxPackageBytes (16 MiB) is never
    // loaded.
    if (file.size() > kMaxPackageBytes) {
        ShowMessageBoxId(134, this, MB_ICONEXCLAMATION);
        return false;
    }
    QByteArray bytes = file.readAll();
    // A short read is reported like a file that could not be opened.
    if (bytes.size() != file.size()) {
        ShowMessageBox(QStringLiteral("File could not be opened"), this, MB_OK);
        return false;
    }
    char info[kInfoBytes + 1] = {};
    GetPkgwareInfoFromFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<int>(bytes.size()), info);
    // qstrnlen stops at kInfoBytes, so fileInfo holds at most 63 bytes even without a terminator
    // in the buffer.
    fileInfo = QByteArray(info, static_cast<qsizetype>(qstrnlen(info, kInfoBytes)));
    if (!IsSamePackageName(fileInfo, deviceInfo)) {
        ShowMessageBoxId(150, this, MB_ICONEXCLAMATION);
        return false;
    }
    data = std::move(bytes);
    // The bar's range is the package size, the same unit as the callback's byte counts.
    progress->setRange(0, static_cast<int>(data.size()));
    return true;
}

void CDlgUpgradePKG::OnUpgrade() {
    // Over a WSS connection, a device whose DFU version is empty or "1.0" is refused with message
    // 145 before anything changes.
    if (GetConnectType() == CONNECT_WSS) {
        const char* dfu = GetDFUVersion();
        const QByteArray version(dfu ? dfu : "");
        if (version.isEmpty() || version == "1.0") {
            ShowMessageBoxId(145, this, MB_ICONEXCLAMATION);
            return;
        }
    }
    EnableDlgItem(kUpgrade, false);
    if (GetCheckedRadioButton(kOnline, kManual) == kOnline) {
        if (!UpgradeOnline()) EnableDlgItem(kUpgrade, true);
        return;
    }
    if (data.isEmpty()) return;
    if (ConfirmPackageVersion(PackageVersionNumber(fileInfo), PackageVersionNumber(deviceInfo),
                              this)) {
        // The transfer runs from the timer, after this click's handling has returned.
        SetTimer(kTransferTimer, 10);
    }
}

// False when Upgrade is to be enabled again.
bool CDlgUpgradePKG::UpgradeOnline() {
    // On success the fetch fills locator and downloadUrl; on failure message 136 shows and Upgrade
    // is enabled again.
    if (!FetchLocatorEntry(LocatorUrls(g_appSettings.path), locatorKey, locator, downloadUrl)) {
        ShowMessageBoxId(136, this, MB_ICONEXCLAMATION);
        return false;
    }
    if (!ConfirmPackageVersion(PackageVersionNumber(locator.version.toLatin1()),
                               PackageVersionNumber(deviceInfo), this)) {
        return true;  // stays disabled until a mode is clicked
    }
    SetDlgItemText(kStatus, ResourceString(151));
    ShowDlgItem(kStatus, true);
    progress->setVisible(true);
    if (!DownloadPackage()) {
        ShowMessageBoxId(136, this, MB_ICONEXCLAMATION);
        return false;
    }
    // The transfer starts from the timer a second later, with the downloaded bytes in data.
    SetTimer(kTransferTimer, 1000);
    return true;
}

bool CDlgUpgradePKG::DownloadPackage() {
    data.clear();
    if (downloadUrl.isEmpty()) return false;
    progress->setValue(0);
    const bool ok =
        DownloadBytes(downloadUrl, kMaxPackageBytes, data, [this](qint64 received, qint64 total) {
            // A total from the server replaces the bar's range, so the progress values fit it.
            if (total > 0 && progress->maximum() != total) {
                progress->setRange(0, static_cast<int>(total));
            }
            ShowProgress(received);
        });
    // The received size is recorded even when the download failed.
    locator.size = data.size();
    if (ok) progress->setRange(0, static_cast<int>(data.size()));
    return ok;
}

void CDlgUpgradePKG::ShowProgress(qint64 position) {
    // Positions are clamped to the bar's maximum; with maximum 1000, position 1200 shows as 1000.
    progress->setValue(static_cast<int>(std::min<qint64>(position, progress->maximum())));
    progress->repaint();
}

void CDlgUpgradePKG::OnTransfer() {
    // The timer is killed first, so each arming starts exactly one transfer.
    KillTimer(kTransferTimer);
    SetDlgItemText(kStatus, ResourceString(152));
    ShowDlgItem(kStatus, true);
    progress->setValue(0);
    progress->setVisible(true);
    // transferring_ stays set while ChangePkgware runs; OnEndTimer keeps waiting as long as it is
    // set.
    transferring_ = true;
    const int change = ChangePkgware(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                     static_cast<int>(data.size()), &OnUpgradeProgress);
    transferring_ = false;
    // Only CHANGE_OK counts as accepted; any other answer shows message 166.
    changed_ = change == CHANGE_OK;
    if (!changed_) ShowMessageBoxId(166, this, MB_ICONEXCLAMATION);
    EnableDlgItem(kUpgrade, true);
}

void CDlgUpgradePKG::OnChildStatus() {
    linkEnded_ = true;
    // The 200 ms end timer keeps firing until OnEndTimer finds no transfer running.
    SetTimer(kEndTimer, 200);
}

void CDlgUpgradePKG::OnEndTimer() {
    if (transferring_) return;  // ends once ChangePkgware has returned
    KillTimer(kEndTimer);
    // Both conditions must hold for result 0: an accepted change followed by the dropped link. An
    // accepted change alone, or a link that ended after a refusal, gives -1.
    result = changed_ && linkEnded_ ? 0 : -1;
    EndDialog(IDOK);
}

}  // namespace mxbeacon
