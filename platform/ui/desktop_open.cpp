#include "platform/ui/desktop_open.h"

#include <QProcess>

namespace platform {
namespace {

ScopedDesktopOpenAnswers* g_answers = nullptr;

}  // namespace

bool OpenWithDesktop(const QString& path) {
    if (g_answers) {
        g_answers->paths_.push_back(path);
        if (g_answers->answers_.empty()) return true;
        const bool answer = g_answers->answers_.front();
        g_answers->answers_.pop_front();
        return answer;
    }
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

ScopedDesktopOpenAnswers::ScopedDesktopOpenAnswers(std::deque<bool> answers)
    : answers_(std::move(answers)), previous_(g_answers) {
    g_answers = this;
}

ScopedDesktopOpenAnswers::~ScopedDesktopOpenAnswers() {
    g_answers = previous_;
}

}  // namespace platform
