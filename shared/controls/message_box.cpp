/*
 * Shows a message box owned by `owner`, with a fixed caption and the language from the program's
 * settings; the id form first looks the text up in the resources.
 */
#include "shared/controls/message_box.h"

#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"

namespace mxbeacon {

int ShowMessageBox(const QString& text, QWidget* owner, unsigned flags) {
    return platform::MessageBox(owner, text, QStringLiteral("mxBeacon"), flags,
                                g_appSettings.language);
}

int ShowMessageBoxId(int id, QWidget* owner, unsigned flags) {
    const std::optional<QString> text = platform::Resources::Instance().LoadString(id);
    if (!text) return -1;
    return ShowMessageBox(*text, owner, flags);
}

}  // namespace mxbeacon
