#pragma once
// The "Upgrade" dialog of the program update: looks the program up in the update server's
// locator file, asks, shows the server's notice and downloads the installer with its detached
// signature into the program's update folder. IDOK means a verified installer is at
// installerPath.

#include <QFont>
#include <QString>

#include "app/update/locator_entry.h"
#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgUpgradeSW : public platform::Dialog {
  public:
    static constexpr int kTemplate = 152;
    static constexpr qint64 kNoticeChars = 4000;  // of a notice, shown in a message box

    explicit CDlgUpgradeSW(QWidget* owner = nullptr);

    QString locatorKey;
    QString currentVersion;
    QString installerPath;

    // What the window paints: the status line and the download's progress.
    const QString& StatusText() const { return statusText; }
    void SetStatusText(const QString& text);
    void SetProgress(qint64 written, qint64 total);
    QString ProgressText() const { return progressText; }
    // The bar's filled width in pixels (at most the frame's 288).
    int BarWidth() const;

  protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool PreTranslateMessage(const platform::Msg& msg) override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void CheckForUpdate();
    bool RunUpdate();
    bool ShowUpdateNotice();
    bool DownloadInstaller();
    bool DownloadToFile(const QString& path);
    void OnPaint();

    qint64 total = 0;
    qint64 written = 0;
    QString progressText;
    QString installerUrl;
    QString statusText;
    LocatorEntry locator;
    QFont font;
    bool downloading_ = false;
    bool cancelRequested_ = false;
};

}  // namespace mxbeacon
