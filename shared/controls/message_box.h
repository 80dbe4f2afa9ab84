#pragma once
// Every message of the program goes through these: the program's name as caption and the
// preferences' language for the buttons.

#include <QString>
#include <QWidget>

namespace mxbeacon {

int ShowMessageBox(const QString& text, QWidget* owner, unsigned flags);
// The text is string `id` of the current language; -1 without a box when there is no such string.
int ShowMessageBoxId(int id, QWidget* owner, unsigned flags);

}  // namespace mxbeacon
