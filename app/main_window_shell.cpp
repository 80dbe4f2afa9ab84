/*
 * A main dialog that filters dialog keys, sets the version text and greys six menu items at start,
 * opens Preferences modally on its command and saves the settings when destroyed.
 */
#include "app/main_window_shell.h"

#include "app/app_settings.h"
#include "app/controls/dialog_keys.h"
#include "app/dlg_preferences.h"
#include "platform/ui/menu.h"

namespace mxbeacon {

using namespace platform;

bool MainWindowShell::PreTranslateMessage(const Msg& msg) {
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

bool MainWindowShell::OnInitDialog() {
    Dialog::OnInitDialog();
    // This yields the text "2.2.0".
    g_appVersionText = QStringLiteral("%1.%2.%3").arg(2).arg(2).arg(0);
    for (int id : {32771, 32772, 32773, 32774, 32784, 32776}) EnableMenuItem(MenuBar(), id, false);
    return false;
}

LRESULT MainWindowShell::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if (LowWord(wParam) == kPreferences) {
                CDlgPreferences preferences(this);
                // The preferences dialog lives on the stack and is gone once DoModal returns.
                preferences.DoModal();
                return 0;
            }
            return Dialog::WindowProc(msg, wParam, lParam);
        case WM_DESTROY:
            // Settings are saved as the window is destroyed, so they include any change
            // Preferences made.
            SaveAppSettings(g_appSettings);
            return 0;
        default:
            return Dialog::WindowProc(msg, wParam, lParam);
    }
}

}  // namespace mxbeacon
