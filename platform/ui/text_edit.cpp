/*
 * Helpers that work on a QPlainTextEdit through plain character positions. Each helper that
 * changes text switches undo off around the change and then restores the earlier setting. Line
 * breaks become '\n' on the way in, and EditText turns them into CR LF on the way out. Scrolling
 * works on the vertical scroll bar's value, which counts lines.
 */
#include "platform/ui/text_edit.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace platform {

int EditTextLength(const QPlainTextEdit* edit) {
    // An empty document still holds that separator, so its characterCount of 1 gives 0.
    return edit->document()->characterCount() - 1;  // without the document's closing separator
}

bool EditEndsWithLineBreak(const QPlainTextEdit* edit) {
    const QTextDocument* doc = edit->document();
    // A last block of length 1 holds only its separator, so "a\n" (two blocks, the last empty) is
    // true and "a" is false.
    return doc->blockCount() > 1 && doc->lastBlock().length() == 1;
}

void EditGetSel(const QPlainTextEdit* edit, int& start, int& end) {
    const QTextCursor c = edit->textCursor();
    start = c.selectionStart();
    end = c.selectionEnd();
}

void EditSetSel(QPlainTextEdit* edit, int start, int end) {
    const int length = EditTextLength(edit);
    QTextCursor c(edit->document());
    c.setPosition(std::clamp(start, 0, length));
    // The anchor stays at start and the caret goes to end, so an end below start gives a backward
    // selection.
    c.setPosition(std::clamp(end, 0, length), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

namespace {

QString OneCharacterLineBreaks(const QString& text) {
    QString lines = text;
    // CR LF must be replaced first; otherwise the lone-CR pass would turn "\r\n" into two line
    // breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

}  // namespace

void EditReplaceSel(QPlainTextEdit* edit, const QString& text) {
    QTextDocument* doc = edit->document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c = edit->textCursor();
    c.insertText(OneCharacterLineBreaks(text));
    // Writing the cursor back leaves the caret just after the inserted text.
    edit->setTextCursor(c);
    doc->setUndoRedoEnabled(undo);
}

void EditAppendText(QPlainTextEdit* edit, const QString& text) {
    QTextDocument* doc = edit->document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // A separate cursor at the end leaves the edit's own caret and selection untouched.
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.insertText(OneCharacterLineBreaks(text));
    doc->setUndoRedoEnabled(undo);
}

void EditDeleteRange(QPlainTextEdit* edit, int from, int to) {
    QTextDocument* doc = edit->document();
    const int length = EditTextLength(edit);
    from = std::clamp(from, 0, length);
    // The end is never below the start: from 5, to 3 gives to 5, and the empty range returns at
    // once.
    to = std::clamp(to, from, length);
    if (from == to) return;
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    doc->setUndoRedoEnabled(undo);
}

int EditFirstVisibleLine(const QPlainTextEdit* edit) {
    return edit->verticalScrollBar()->value();
}

void EditLineScroll(QPlainTextEdit* edit, int lines) {
    QScrollBar* bar = edit->verticalScrollBar();
    // The slider clamps the new value to its range, so scrolling past either end stops there.
    bar->setValue(bar->value() + lines);
}

void EditScrollToEnd(QPlainTextEdit* edit) {
    QScrollBar* bar = edit->verticalScrollBar();
    bar->setValue(bar->maximum());
}

QString EditText(const QPlainTextEdit* edit) {
    QString text = edit->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void SetRedraw(QWidget* window, bool on) {
    window->setUpdatesEnabled(on);
    // Once painting is on again, the whole window is scheduled for one repaint.
    if (on) window->update();
}

}  // namespace platform
