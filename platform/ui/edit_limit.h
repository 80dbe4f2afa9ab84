#pragma once
// The text limit of a single-line edit as the platform keeps it: it stops what the user types,
// pastes, drops or composes, never what the program puts in.

#include <QLineEdit>

namespace platform {

// Limits the edit to `characters` characters of its text (UTF-16 units, as the edit counts
// them): typed text that does not fit is refused, a paste, a selection pasted with the middle
// button or a composition is cut at the limit (never inside a surrogate pair), a drop that does
// not fit whole is refused. Text the program sets (setText, insert) stays whole however long; a
// text already over the limit takes nothing more until the user has shortened it. 0 (or less)
// takes nothing from the user. Every limit of the program's edits is set here.
void SetEditLimit(QLineEdit* edit, int characters);
// The limit SetEditLimit gave the edit; -1 when it has none.
int GetEditLimit(const QLineEdit* edit);

}  // namespace platform
