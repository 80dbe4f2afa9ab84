#pragma once
#include <QString>

namespace platform {

// False when there is no clipboard to put the text on.
bool SetClipboardText(const QString& text);
QString GetClipboardText();

}  // namespace platform
