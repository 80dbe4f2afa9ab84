#pragma once
// Opens a file with the desktop's default application for it (xdg-open, the path as its one
// argument, no shell), and an answering hook for tests.

#include <QString>
#include <deque>
#include <vector>

namespace platform {

// False when the opener could not be started.
bool OpenWithDesktop(const QString& path);

// Tests: while one exists, nothing is started; each path is recorded and answered from the
// queue (true when it is empty).
class ScopedDesktopOpenAnswers {
  public:
    explicit ScopedDesktopOpenAnswers(std::deque<bool> answers = {});
    ~ScopedDesktopOpenAnswers();
    ScopedDesktopOpenAnswers(const ScopedDesktopOpenAnswers&) = delete;
    ScopedDesktopOpenAnswers& operator=(const ScopedDesktopOpenAnswers&) = delete;

    const std::vector<QString>& Paths() const { return paths_; }

  private:
    friend bool OpenWithDesktop(const QString&);
    std::deque<bool> answers_;
    std::vector<QString> paths_;
    ScopedDesktopOpenAnswers* previous_;
};

}  // namespace platform
