/*
 * Shows the program and library versions in the About box and handles its update button.
 * WindowProc sends clicks of that button to OnUpdate, which runs the upgrade dialog with the
 * program's key and current version. When that dialog ends with OK and its installer path names an
 * existing file, the file is opened with the desktop, WM_CLOSE is posted to the parent's owning
 * message target, and the About box ends.
 */
#include "app/about_dlg.h"

#include <QFileInfo>
#include <QThread>

#include "app/dlg_upgrade_sw.h"
#include "platform/ui/desktop_open.h"
#include "shared/app_settings.h"
#include "vexorlib.h"

namespace mxbeacon {

using namespace platform;

QString CAboutDlg::LibraryVersionText() {
    const QString text = QStringLiteral("%1.%2.%3")
                             .arg(GetMajorVersion())
                             .arg(GetMinorVersion())
                             .arg(GetBuildVersion());
    const int beta = GetBetaVersion();
    // A beta number of 0 marks a release and gets no suffix.
    return beta != 0 ? text + QStringLiteral("_b%1").arg(beta) : text;
}

bool CAboutDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetDlgItemText(kProgramVersion, g_appVersionText);
    SetDlgItemText(kLibraryVersion, LibraryVersionText());
    m_tooltip.AddTool(GetDlgItem(kUpdate), QStringLiteral("Check for update"));
    return true;
}

LRESULT CAboutDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && HighWord(wParam) == BN_CLICKED && LowWord(wParam) == kUpdate) {
        OnUpdate();
        return 0;
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

void CAboutDlg::OnUpdate() {
    CDlgUpgradeSW update(this);
    update.locatorKey = QStringLiteral("mxBeacon");
    update.currentVersion = g_appVersionText;
    if (update.DoModal() != IDOK || !QFileInfo(update.installerPath).isFile()) return;
    QThread::msleep(100);
    OpenWithDesktop(update.installerPath);
    if (MessageTarget* main = MessageTarget::Owning(parentWidget())) main->PostMessage(WM_CLOSE);
    EndDialog(IDOK);
}

}  // namespace mxbeacon
