/*
 * Checks for a newer program version and downloads its installer. A short timer after opening
 * starts CheckForUpdate, which fetches the locator entry, compares versions and asks the user. On
 * Yes it shows an optional notice, then downloads the installer into the update folder. The
 * installer is kept only when its .sig verifies against the signing key. The dialog paints its own
 * status line and bar from what SetStatusText and SetProgress store. During the download, events
 * keep flowing, so Cancel sets a flag that the download checks. The dialog ends with IDOK only
 * when the installer was kept.
 */
#include "app/dlg_upgrade_sw.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>

#include "app/update/https_download.h"
#include "app/update/installer_files.h"
#include "app/update/update_server.h"
#include "app/update/version_numbers.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/mem_dc.h"
#include "shared/controls/message_box.h"

namespace mxbeacon {

using namespace platform;

namespace {

constexpr std::uintptr_t kCheckTimer = 1;
// Corner points are inclusive, so the frame is 290 by 20 pixels.
const QRect kBarFrame(QPoint(10, 45), QPoint(299, 64));  // (10,45)-(300,65)
// The frame's inner width: 290 less one border pixel on each side, so the fill starts at x 11.
constexpr int kBarWidth = 288;

}  // namespace

CDlgUpgradeSW::CDlgUpgradeSW(QWidget* owner) : Dialog(kTemplate, owner) {}

bool CDlgUpgradeSW::OnInitDialog() {
    Dialog::OnInitDialog();
    SetStatusText(ResourceString(135));
    // The check runs from the timer, so the dialog and its status text appear before the network
    // work starts.
    SetTimer(kCheckTimer, 100);
    return true;
}

bool CDlgUpgradeSW::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

void CDlgUpgradeSW::OnCancel() {
    // During the installer download Cancel stops it; the download's end closes the dialog.
    if (downloading_) {
        cancelRequested_ = true;
        return;
    }
    EndDialog(IDCANCEL);
}

LRESULT CDlgUpgradeSW::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            // The font is made once at creation for every later OnPaint.
            font = QFont(QStringLiteral("Arial"));
            font.setPixelSize(12);
            font.setWeight(QFont::Normal);
            return Dialog::WindowProc(msg, wParam, lParam);
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_TIMER:
            if (wParam == kCheckTimer) {
                KillTimer(kCheckTimer);
                CheckForUpdate();
                return 0;
            }
            break;
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CDlgUpgradeSW::SetStatusText(const QString& text) {
    statusText = text;
    setAccessibleDescription(text);  // screen readers hear what the window paints
    update();
}

void CDlgUpgradeSW::SetProgress(qint64 writtenBytes, qint64 totalBytes) {
    written = writtenBytes;
    total = totalBytes;
    // For example, 512 of 2048 bytes reads "(512 / 2048)".
    progressText = QStringLiteral("(%1 / %2)").arg(written).arg(total);
    update(kBarFrame);
}

int CDlgUpgradeSW::BarWidth() const {
    // An unknown or zero total draws no bar and avoids dividing by zero.
    if (written <= 0 || total <= 0) return 0;
    // For example, written 1024 of total 4096 gives 1024 * 288 / 4096 = 72 pixels; a written count
    // above the total is clamped to the full 288.
    return static_cast<int>(std::min(written, total) * kBarWidth / total);  // 64-bit: no overflow
}

void CDlgUpgradeSW::CheckForUpdate() {
    QString url;
    if (!FetchLocatorEntry(LocatorUrls(g_appSettings.path), locatorKey, locator, url)) {
        ShowMessageBoxId(136, this, MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return;
    }
    installerUrl = url;
    // A comparison result of 0 or below ends the dialog with message 139 and the current version.
    if (CompareVersionText(currentVersion, locator.version) <= 0) {
        ShowMessageBox(ResourceString(139) + QStringLiteral("\r\nVersion : %1").arg(currentVersion),
                       this, MB_ICONEXCLAMATION);
        EndDialog(IDCANCEL);
        return;
    }
    const QString question =
        ResourceString(137) + QStringLiteral("\r\n%1 --> %2").arg(currentVersion, locator.version);
    if (ShowMessageBox(question, this, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        EndDialog(IDCANCEL);
        return;
    }
    SetStatusText(ResourceString(138));
    // The repaint makes the new status visible before RunUpdate starts.
    repaint();
    EndDialog(RunUpdate() ? IDOK : IDCANCEL);
}

bool CDlgUpgradeSW::RunUpdate() {
    // The installer is downloaded only after ShowUpdateNotice returns true.
    return ShowUpdateNotice() && DownloadInstaller();
}

bool CDlgUpgradeSW::ShowUpdateNotice() {
    const QString& notice = locator.notice;
    const qsizetype space = notice.indexOf(u' ');
    // Only a text of the form "notice <name>" names a notice file, e.g. "notice a.txt" gives
    // "a.txt"; "null" or any other text shows nothing and goes on.
    if (notice == QLatin1String("null") || space < 0 ||
        notice.left(space) != QLatin1String("notice")) {
        return true;
    }
    const QString url = LocatorDownloadUrl(locator, notice.mid(space + 1));
    QString text;
    // A notice that cannot be located or fetched does not stop the update.
    if (url.isEmpty() || !DownloadText(url, text, kLocatorTextUnits)) return true;
    // At most kNoticeChars characters of the notice are shown.
    return ShowMessageBox(text.left(kNoticeChars), this, MB_OK | MB_ICONEXCLAMATION) == IDOK;
}

bool CDlgUpgradeSW::DownloadInstaller() {
    if (installerUrl.isEmpty()) return false;
    const QByteArray key = InstallerSigningKey();
    if (key.isEmpty()) {  // a build without the key takes no installer
        ShowMessageBoxId(167, this, MB_ICONEXCLAMATION);
        return false;
    }
    const QString folder = PrepareUpdateFolder();
    if (folder.isEmpty()) return false;
    ClearProgramFolder(folder);
    // For example, version 2.1 gives "mxBeacon_2.1.deb" in the prepared folder.
    const QString path = folder + QStringLiteral("/mxBeacon_%1.deb").arg(locator.version);
    if (!DownloadToFile(path)) {
        // A partly written file is removed, so no unverified installer stays behind.
        QFile::remove(path);
        return false;
    }
    QByteArray signature;
    // The signature comes from the installer URL plus ".sig", limited to kSignatureDownloadBytes.
    // A failed fetch or check removes the file and shows message 167.
    if (!DownloadBytes(installerUrl + QStringLiteral(".sig"), kSignatureDownloadBytes, signature) ||
        !VerifyInstallerSignature(path, signature, key)) {
        QFile::remove(path);
        ShowMessageBoxId(167, this, MB_ICONEXCLAMATION);
        return false;
    }
    // installerPath is set only after the signature has been verified.
    installerPath = path;
    return true;
}

bool CDlgUpgradeSW::DownloadToFile(const QString& path) {
    QFile file(path);
    // Truncate makes a leftover file of the same name start empty.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    DownloadRequest request;
    request.url = installerUrl;
    request.needLength = true;
    request.maxLength = kInstallerDownloadBytes;
    // A short write answers kFail, which ends the download.
    request.sink = [&file](QByteArrayView chunk) {
        return file.write(chunk.data(), chunk.size()) == chunk.size()
                   ? DownloadRequest::Take::kMore
                   : DownloadRequest::Take::kFail;
    };
    downloading_ = true;
    // The flag is reset so that only a Cancel during this download counts.
    cancelRequested_ = false;
    const DownloadOutcome out = RunDownload(
        request,
        [this](qint64 received, qint64 length) {
            SetProgress(received, length);
            repaint(kBarFrame);
        },
        [this] {
            // The dialog's own events keep flowing (Cancel, painting) while the file arrives.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return !cancelRequested_;
        });
    downloading_ = false;
    locator.size = out.contentLength;
    file.close();
    // Success needs both a good download and no file error; close() flushes the data first, so a
    // late write error shows here.
    return out.ok && file.error() == QFile::NoError;
}

void CDlgUpgradeSW::OnPaint() {
    QPainter target(this);
    const QRect area = rect();
    CMemdc dc(&target, &area);
    dc.FillSolidRect(area, QColor(240, 240, 240));
    dc.Painter().setFont(font);
    dc.SetTextColor(QColor(23, 23, 23));
    dc.SetBkMode(TRANSPARENT);
    dc.SetPen(QColor(78, 78, 78));
    dc.SetBrush(QColor(200, 200, 200));
    // The bar frame is drawn with a gray fill; the progress fill is painted inside its border
    // below.
    dc.Rectangle(kBarFrame);
    dc.DrawText(statusText, QRect(QPoint(12, 15), QPoint(294, 34)),
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
    if (const int width = BarWidth(); width > 0) {
        dc.FillSolidRect(QRect(11, 46, width, 18), QColor(130, 130, 130));
    }
    // The progress text is right-aligned at x 199, over the left part of the bar.
    if (!progressText.isEmpty()) {
        dc.DrawText(progressText, QRect(QPoint(12, 45), QPoint(199, 64)),
                    DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
    }
}

}  // namespace mxbeacon
