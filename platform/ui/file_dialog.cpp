/*
 * Runs open and save dialogs from bar-separated filter text, or, while a ScopedFileDialogAnswers
 * exists, records each request and answers it from that object's queue without showing anything.
 * Answer objects stack: the newest is used and its destructor restores the previous one.
 */
#include "platform/ui/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {
namespace {
ScopedFileDialogAnswers* g_fileDialogAnswers = nullptr;
}

QStringList NameFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Parts are read in description and pattern pairs: "vxk file(*.vxk)|*.vxk||" splits into "vxk
    // file(*.vxk)", "*.vxk", "" and ""; an odd last part is never read.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Blanks around the bars are not part of a description or a pattern.
        const QString description = parts[i].trimmed();
        // The empty description of the closing double bar ends the list.
        if (description.isEmpty()) break;
        QStringList patternList = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patternList) pattern = pattern.trimmed();
        patternList.removeAll(QString());
        const QString patterns = patternList.join(QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of the description.
        const QString tail = QLatin1Char('(') + patterns + QLatin1Char(')');
        // "Text|*.txt;*.log" becomes "Text (*.txt *.log)", while "vxk file(*.vxk)" already ends
        // with its patterns and stays as written.
        out << (description.endsWith(tail) ? description : description + QLatin1Char(' ') + tail);
    }
    return out;
}

std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
    if (g_fileDialogAnswers != nullptr) {
        g_fileDialogAnswers->requests_.push_back(request);
        // The request is recorded even when the queue is empty; each call takes one answer, and an
        // empty answer means cancel.
        if (g_fileDialogAnswers->answers_.empty()) return std::nullopt;
        const bool chosen = g_fileDialogAnswers->answers_.front().has_value();
        const QString path = chosen ? *g_fileDialogAnswers->answers_.front() : QString();
        g_fileDialogAnswers->answers_.pop_front();
        if (!chosen) return std::nullopt;
        return path;
    }
    QFileDialog dialog(owner, request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving allows a name that does not exist yet; opening takes only an existing file.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(NameFilters(request.filter));
    if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // Cancelling, or accepting with no selection, gives nothing; otherwise only the first selected
    // file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

ScopedFileDialogAnswers::ScopedFileDialogAnswers(std::deque<std::optional<QString>> answers)
    : answers_(std::move(answers)), previous_(g_fileDialogAnswers) {
    g_fileDialogAnswers = this;
}

ScopedFileDialogAnswers::~ScopedFileDialogAnswers() {
    g_fileDialogAnswers = previous_;
}

}  // namespace platform
