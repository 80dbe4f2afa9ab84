#include "platform/core/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "platform/core/tick_count.h"

namespace platform {

bool WaitWhile(const std::function<bool()>& pending, std::uint32_t limitMs) {
    const std::uint32_t start = TickCount();
    // A timer at the deadline makes sure the sleeping dispatcher wakes up to notice it.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    deadline.start(static_cast<int>(limitMs));

    while (pending()) {
        const std::uint32_t elapsed = TickCount() - start;
        if (elapsed >= limitMs) return false;
        // Timers may fire a little early; never sleep past the deadline without one armed.
        if (!deadline.isActive()) deadline.start(static_cast<int>(limitMs - elapsed));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace platform
