/*
 * Delivers numbered messages and timers to the derived class's WindowProc. SendMessage calls
 * WindowProc at once, while PostMessage queues a PostedMessage event that customEvent unwraps when
 * the event loop reaches it. Timers run as Qt timers recorded in timers_, or, while a
 * SteppedWaitClock is active, on that clock, which calls FireTimer. KillTimer and IsTimerRunning
 * look through every clock in the thread's chain as well as timers_, and the destructor removes
 * the window from each clock so that no stepped timer fires into a destroyed object.
 */
#include "platform/core/message_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>

#include "platform/core/wait_clock.h"

namespace platform {
namespace {

// Registered once, at static initialisation, to get an event type that no other event uses.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
public:
    PostedMessage(UINT msg, WPARAM w, LPARAM l)
        : QEvent(kPostedMessage), message(msg), wParam(w), lParam(l) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

}  // namespace

MessageWindow::MessageWindow(QObject* parent) : QObject(parent) {}

MessageWindow::~MessageWindow() {
    for (const auto& [id, qtId] : timers_) killTimer(qtId);
    for (SteppedWaitClock* c = SteppedWaitClock::Active(); c != nullptr; c = c->previous_) {
        c->Forget(this);
    }
}

LRESULT MessageWindow::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return WindowProc(msg, wParam, lParam);
}

void MessageWindow::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    QCoreApplication::postEvent(this, new PostedMessage(msg, wParam, lParam));
}

// Killing first keeps one id from running both as a Qt timer and on a clock.
void MessageWindow::SetTimer(std::uintptr_t id, unsigned periodMs) {
    KillTimer(id);
    if (SteppedWaitClock* clock = SteppedWaitClock::Active()) {
        clock->Start(this, id, periodMs);
        return;
    }
    const int qtId = startTimer(static_cast<int>(periodMs), Qt::PreciseTimer);
    // startTimer returns 0 on failure; then nothing is recorded and IsTimerRunning reports false.
    if (qtId != 0) timers_[id] = qtId;
}

void MessageWindow::KillTimer(std::uintptr_t id) {
    // Every clock in the chain is searched, since the timer may have been started on an outer
    // clock before the current one existed.
    for (SteppedWaitClock* c = SteppedWaitClock::Active(); c != nullptr; c = c->previous_) {
        c->Stop(this, id);
    }
    const auto it = timers_.find(id);
    if (it == timers_.end()) return;
    killTimer(it->second);
    timers_.erase(it);
}

bool MessageWindow::IsTimerRunning(std::uintptr_t id) const {
    for (const SteppedWaitClock* c = SteppedWaitClock::Active(); c != nullptr; c = c->previous_) {
        if (c->IsRunning(this, id)) return true;
    }
    return timers_.count(id) != 0;
}

void MessageWindow::customEvent(QEvent* event) {
    // Custom events of other types go to the base class unchanged.
    if (event->type() != kPostedMessage) return QObject::customEvent(event);
    const auto* m = static_cast<PostedMessage*>(event);
    WindowProc(m->message, m->wParam, m->lParam);
}

void MessageWindow::timerEvent(QTimerEvent* event) {
    // The Qt timer id is mapped back to the caller's id by a linear search; a timer not in timers_
    // is passed to the base class.
    for (const auto& [id, qtId] : timers_) {
        if (qtId == event->timerId()) {
            WindowProc(WM_TIMER, id, 0);
            return;
        }
    }
    QObject::timerEvent(event);
}

}  // namespace platform
