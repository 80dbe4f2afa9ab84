#pragma once
// The operations of a multi-line edit that log and status views use, on a QPlainTextEdit.
// Positions count characters of the view's text, a line break being one character.

#include <QPlainTextEdit>
#include <QString>

namespace platform {

int EditTextLength(const QPlainTextEdit* edit);
// True when the text is not empty and ends with a line break.
bool EditEndsWithLineBreak(const QPlainTextEdit* edit);
void EditGetSel(const QPlainTextEdit* edit, int& start, int& end);
// Positions beyond the text are clamped to its end.
void EditSetSel(QPlainTextEdit* edit, int start, int end);
// Replaces the selection with `text` (CR LF, lone CR and LF each make one line break), without
// an undo step.
void EditReplaceSel(QPlainTextEdit* edit, const QString& text);
// Adds `text` (line breaks as for EditReplaceSel) after the last character without an undo step,
// leaving the caret and the selection where they are: one layout pass for a log that grows.
void EditAppendText(QPlainTextEdit* edit, const QString& text);
// Removes the characters [from, to) without an undo step.
void EditDeleteRange(QPlainTextEdit* edit, int from, int to);
// The first line shown (wrapped lines count), and scrolling by whole lines.
int EditFirstVisibleLine(const QPlainTextEdit* edit);
void EditLineScroll(QPlainTextEdit* edit, int lines);
void EditScrollToEnd(QPlainTextEdit* edit);
// The text with CR LF between lines, as the edit's owner hands it on.
QString EditText(const QPlainTextEdit* edit);

// Switches a window's painting off and on again (on repaints it whole).
void SetRedraw(QWidget* window, bool on);

}  // namespace platform
