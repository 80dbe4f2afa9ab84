#pragma once
// Message boxes with the classic flags and results, button texts in the box's language, and an
// answering hook for tests.

#include <QString>
#include <QWidget>
#include <deque>
#include <vector>

namespace platform {

struct MessageBoxCall {
    QString text;
    QString caption;
    unsigned flags = 0;
    int language = 0;
};

// Shows a modal box; returns IDOK, IDCANCEL, IDYES, IDNO, ... as the user answered.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned flags,
               int language);

// Tests: while one exists, no box is shown; each call is recorded and answered from the queue
// (IDOK for a box with an OK button, else the first button, when the queue is empty).
class ScopedMessageBoxAnswers {
  public:
    explicit ScopedMessageBoxAnswers(std::deque<int> answers = {});
    ~ScopedMessageBoxAnswers();
    ScopedMessageBoxAnswers(const ScopedMessageBoxAnswers&) = delete;
    ScopedMessageBoxAnswers& operator=(const ScopedMessageBoxAnswers&) = delete;

    void Add(int answer) { answers_.push_back(answer); }
    const std::vector<MessageBoxCall>& Calls() const { return calls_; }

  private:
    friend int MessageBox(QWidget*, const QString&, const QString&, unsigned, int);
    std::deque<int> answers_;
    std::vector<MessageBoxCall> calls_;
    ScopedMessageBoxAnswers* previous_;
};

}  // namespace platform
