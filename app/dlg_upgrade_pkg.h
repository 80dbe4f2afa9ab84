#pragma once
// The "Firmware Upgrade" dialog: replaces the connected device's firmware and package with a
// package file from disk or with the one the update server offers for the device's product.
// The main dialog runs it, routes WM_CHILD_STATUS (the link ended) and WM_UPGRADE_PROGRESS to
// it and reads `result` afterwards: 0 once the change was accepted and the device then
// dropped the link to restart, else -1.

#include <QByteArray>
#include <QProgressBar>
#include <QString>

#include "app/update/locator_entry.h"
#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDlgUpgradePKG : public platform::Dialog {
  public:
    static constexpr int kTemplate = 155;
    static constexpr int kInfo = 1082;
    static constexpr int kUpgrade = 1083;
    static constexpr int kPath = 1085;
    static constexpr int kOnline = 1094;
    static constexpr int kManual = 1095;
    static constexpr int kSelectFile = 1096;
    static constexpr int kStatus = 1097;
    static constexpr int kProgress = 1014;
    // A package larger than the library's transfer cap is refused before it is read.
    static constexpr qint64 kMaxPackageBytes = 16 * 1024 * 1024;
    static constexpr int kInfoBytes = 63;

    explicit CDlgUpgradePKG(QWidget* owner = nullptr);
    ~CDlgUpgradePKG() override;

    // The ChangePkgware progress callback: WM_UPGRADE_PROGRESS to the open dialog, if any.
    static void OnUpgradeProgress(int bytesDone);
    static CDlgUpgradePKG* Open() { return s_open; }

    int result = -1;
    QString locatorKey;

  protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(const platform::Msg& msg) override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void OnModeChanged(int id);
    void OnSelectFile();
    bool ReadPackageFile(const QString& path);
    void OnUpgrade();
    bool UpgradeOnline();
    bool DownloadPackage();
    void OnTransfer();
    void OnChildStatus();
    void OnEndTimer();
    void ShowProgress(qint64 position);

    static CDlgUpgradePKG* s_open;

    QProgressBar* progress = nullptr;
    QByteArray data;        // the package bytes to send
    QByteArray deviceInfo;  // at most kInfoBytes
    QByteArray fileInfo;
    QString filePath;
    QString downloadUrl;
    LocatorEntry locator;
    bool transferring_ = false;
    bool changed_ = false;    // the last ChangePkgware answered CHANGE_OK
    bool linkEnded_ = false;  // WM_CHILD_STATUS came
};

// Package names are the texts before the first comma, compared without regard to case; a text
// without a comma, or with nothing before it, has no name and matches nothing.
bool IsSamePackageName(const QByteArray& fileInfo, const QByteArray& deviceInfo);

// The version question; true only for Yes.
bool ConfirmPackageVersion(std::int64_t newVersion, std::int64_t currentVersion, QWidget* owner);

}  // namespace mxbeacon
