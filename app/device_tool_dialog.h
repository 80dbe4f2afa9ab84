#pragma once
// What the console and the status window share: a device console channel that the connection's
// loss closes, and a count-down that ends the window after 30 minutes without the cursor moving
// on network connections. Both report a lost connection with message 133 and then end.

#include <QPoint>
#include <QString>
#include <cstdint>

#include "platform/ui/dialog.h"

namespace mxbeacon {

class CDeviceToolDialog : public platform::Dialog {
  public:
    static constexpr std::uintptr_t kTimerPoll = 1;
    static constexpr std::uintptr_t kTimerRefresh = 2;
    static constexpr std::uintptr_t kTimerCountdown = 10;
    static constexpr std::uintptr_t kTimerEnd = 20;

    // `channel` is the device console channel the window uses; it is closed when the window is.
    CDeviceToolDialog(int templateId, int channel, QWidget* owner)
        : Dialog(templateId, owner), m_nChannel(channel) {}

    const QString& TimeoutText() const { return m_strTimeout; }

  protected:
    // The deadline moves to now + the time-out; nothing on USB connections or while paused.
    void RestartIdleTimeout();
    void UpdateIdleCountdown();
    // At expiry, before the main window is asked to disconnect.
    virtual void OnIdleExpired() {}
    virtual bool IdleTimeoutPaused() const { return false; }
    // Stores the cursor position as the last one seen (initialisation).
    void RememberCursor();

    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    bool PreTranslateMessage(const platform::Msg& msg) override;
    // A text a device sent, as the main window hands it on.
    virtual void OnDeviceText(const char* text, int kind) = 0;
    // The window's own timers (1 and the others besides 10 and 20).
    virtual void OnTimer(std::uintptr_t id) = 0;
    virtual void OnSize(int cx, int cy) = 0;

    const int m_nChannel;
    QPoint m_ptLastCursor;
    std::uint8_t m_bConsoleOpen = 0;
    int m_nConnectType = 0;
    int m_nTimeoutMinutes = 30;
    std::int64_t m_tNow = 0;
    std::int64_t m_tDeadline = 0;
    QString m_strTimeout;

  private:
    void Paint();
};

}  // namespace mxbeacon
