#pragma once
// Open and save file dialogs with filters written as "Description|pattern|...||", and an
// answering hook for tests.

#include <QString>
#include <QWidget>
#include <deque>
#include <optional>
#include <vector>

namespace platform {

struct FileDialogRequest {
    bool save = false;
    QString filter;            // "vxk file(*.vxk)|*.vxk||"
    QString defaultExtension;  // without the dot; appended to a saved name without one
    QString fileName;          // initial name
    QString title;
};

// The chosen path, or nothing when the user cancelled.
std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request);

// The Qt name filters for a filter text.
QStringList NameFilters(const QString& filter);

// Tests: while one exists, no dialog is shown; requests are recorded and answered in order
// (cancel when the queue is empty).
class ScopedFileDialogAnswers {
  public:
    explicit ScopedFileDialogAnswers(std::deque<std::optional<QString>> answers = {});
    ~ScopedFileDialogAnswers();
    ScopedFileDialogAnswers(const ScopedFileDialogAnswers&) = delete;
    ScopedFileDialogAnswers& operator=(const ScopedFileDialogAnswers&) = delete;

    const std::vector<FileDialogRequest>& Requests() const { return requests_; }

  private:
    friend std::optional<QString> RunFileDialog(QWidget*, const FileDialogRequest&);
    std::deque<std::optional<QString>> answers_;
    std::vector<FileDialogRequest> requests_;
    ScopedFileDialogAnswers* previous_;
};

}  // namespace platform
