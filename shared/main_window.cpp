/*
 * Keeps the main window's message target in a file-level pointer. MainWindow returns null and
 * EnsureMainWindowConnection returns 0 while it is unset.
 */
#include "shared/main_window.h"

#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {
MessageTarget* g_mainWindow = nullptr;
}  // namespace

MessageTarget* MainWindow() {
    return g_mainWindow;
}
void SetMainWindow(MessageTarget* window) {
    g_mainWindow = window;
}
int EnsureMainWindowConnection() {
    return g_mainWindow ? static_cast<int>(g_mainWindow->SendMessage(WM_ENSURE_CONNECTION)) : 0;
}

}  // namespace mxbeacon
