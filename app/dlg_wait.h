#pragma once
// The modal wait of a search, a network connect, a USB open or a device's restart after a
// firmware change. The caller sets the members its mode needs, runs it and reads m_nResult.

#include <QImage>
#include <QProgressBar>
#include <QString>
#include <memory>

#include "platform/ui/dialog.h"
#include "vexorlib.h"

namespace mxbeacon {

enum WaitMode { WAIT_SEARCH = 1, WAIT_CONNECT = 2, WAIT_USB = 3, WAIT_FIRMWARE = 4 };

class CDlgWait : public platform::Dialog {
  public:
    static constexpr int kTemplate = 136;
    static constexpr int kMessage = 1012;
    static constexpr int kProgress = 1014;
    static constexpr int kSpinnerPng = 137;
    static constexpr int kSpinnerFrames = 12;
    static constexpr int kSpinnerSize = 40;
    // A connect or USB open that hears nothing more from the device ends after this long.
    static constexpr unsigned kConnectLimitMs = 30000;
    // m_nResult when the blocks of a new connection could not be read whole.
    static constexpr int kLoadFailed = -10;

    // Timers.
    static constexpr int kTimerProgress = 1;
    static constexpr int kTimerSpinner = 2;
    static constexpr int kTimerSearch = 10;
    static constexpr int kTimerConnect = 11;
    static constexpr int kTimerLoad = 12;
    static constexpr int kTimerConnectLimit = 13;
    static constexpr int kTimerEnd = 100;

    explicit CDlgWait(QWidget* owner = nullptr) : Dialog(kTemplate, owner) {}

    bool PreTranslateMessage(const platform::Msg& msg) override;

    QProgressBar* m_progress = nullptr;
    std::unique_ptr<QImage> m_pSpinner;
    int m_nTick = 0;
    int m_nRange = 0;
    int m_bSilent = 0;
    int m_nMode = 0;
    int m_nSeconds = 1;
    int m_nResult = -100;
    int m_nPort = 0;
    QString m_strID;
    QString m_strPassword;
    const _NETWORK* m_pRecord = nullptr;
    // Set when a connect or USB open ended because nothing came for kConnectLimitMs.
    bool m_bTimedOut = false;

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void OnTimer(std::uintptr_t id);
    void OnChildStatus(int code);
    void StartConnect();
    void Paint();
};

}  // namespace mxbeacon
