#pragma once
// A hidden window in the classic sense: an object on one thread that receives numbered messages,
// sent (a direct call with a result) or posted (queued, handled when the thread's event loop gets
// to it), and timers identified by the caller's own numbers.

#include <QObject>
#include <map>

#include "platform/core/messages.h"

namespace platform {

class MessageWindow : public QObject {
    Q_OBJECT
public:
    explicit MessageWindow(QObject* parent = nullptr);
    ~MessageWindow() override;

    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // Starting a timer with an id that runs already restarts it with the new period. While a
    // stepped wait clock lives on the thread (wait_clock.h), timers started run on it.
    void SetTimer(std::uintptr_t id, unsigned periodMs);
    void KillTimer(std::uintptr_t id);
    bool IsTimerRunning(std::uintptr_t id) const;

protected:
    // The message map of the derived class.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    friend class SteppedWaitClock;
    void FireTimer(std::uintptr_t id) { WindowProc(WM_TIMER, id, 0); }

    std::map<std::uintptr_t, int> timers_;  // caller's id -> Qt timer id
};

}  // namespace platform
