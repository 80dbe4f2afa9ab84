#include "screenshots/screenshot_update.h"

#include <QProgressBar>

#include "app/about_dlg.h"
#include "app/dlg_upgrade_pkg.h"
#include "app/dlg_upgrade_sw.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"

namespace mxbeacon {

std::unique_ptr<platform::Dialog> MakeUpdateScreenshotDialog(int templateId) {
    if (g_appVersionText.isEmpty()) g_appVersionText = QStringLiteral("2.2.0");
    switch (templateId) {
        case CDlgUpgradePKG::kTemplate:
            return std::make_unique<CDlgUpgradePKG>();
        case CDlgUpgradeSW::kTemplate:
            return std::make_unique<CDlgUpgradeSW>();
        case CAboutDlg::kTemplate:
            return std::make_unique<CAboutDlg>();
        default:
            return nullptr;
    }
}

void ShowUpdateScreenshotState(platform::Dialog& dialog, const QString& variant) {
    if (auto* firmware = dynamic_cast<CDlgUpgradePKG*>(&dialog)) {
        using D = CDlgUpgradePKG;
        firmware->SetDlgItemText(D::kInfo, QStringLiteral("Pkgware : Prod,1.2.3"));
        if (variant == QLatin1String("manual") || variant == QLatin1String("transfer")) {
            firmware->ClickButton(D::kManual);
            firmware->SetDlgItemText(
                D::kPath, QStringLiteral("/home/user/Downloads/firmware/prod_1.2.4.vxk"));
            firmware->EnableDlgItem(D::kUpgrade, variant == QLatin1String("manual"));
        }
        if (variant == QLatin1String("transfer")) {
            firmware->SetDlgItemText(D::kStatus, platform::ResourceString(152));
            firmware->ShowDlgItem(D::kStatus, true);
            auto* bar = firmware->Item<QProgressBar>(D::kProgress);
            bar->setRange(0, 1000);
            bar->setValue(400);
            bar->setVisible(true);
        }
    } else if (auto* update = dynamic_cast<CDlgUpgradeSW*>(&dialog)) {
        update->KillTimer(1);  // no look-up: the view only
        if (variant == QLatin1String("progress")) {
            update->SetStatusText(platform::ResourceString(138));
            update->SetProgress(4'194'304, 10'485'760);
        }
    }
}

}  // namespace mxbeacon
