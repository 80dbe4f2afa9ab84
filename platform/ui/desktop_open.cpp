/*
 * Sends each path to xdg-open, unless a ScopedDesktopOpenAnswers exists; then the innermost one
 * records the path and pops its next answer. Scopes nest: each saves the previous pointer and
 * restores it when destroyed.
 */
#include "platform/ui/desktop_open.h"

#include <QProcess>

namespace platform {
namespace {

ScopedDesktopOpenAnswers* g_desktopOpenAnswers = nullptr;

}  // namespace

bool OpenWithDesktop(const QString& path) {
    if (g_desktopOpenAnswers) {
        g_desktopOpenAnswers->paths_.push_back(path);
        if (g_desktopOpenAnswers->answers_.empty()) return true;
        const bool answer = g_desktopOpenAnswers->answers_.front();
        g_desktopOpenAnswers->answers_.pop_front();
        return answer;
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

ScopedDesktopOpenAnswers::ScopedDesktopOpenAnswers(std::deque<bool> answers)
    : answers_(std::move(answers)), previous_(g_desktopOpenAnswers) {
    g_desktopOpenAnswers = this;
}

ScopedDesktopOpenAnswers::~ScopedDesktopOpenAnswers() {
    g_desktopOpenAnswers = previous_;
}

}  // namespace platform
