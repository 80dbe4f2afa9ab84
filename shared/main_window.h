#pragma once
// The program's main window: the receiver of the library's callbacks and of the messages that
// dialogs send "to the main window". Set by the main dialog while it exists.

#include "platform/ui/message_target.h"

namespace mxbeacon {

platform::MessageTarget* MainWindow();
void SetMainWindow(platform::MessageTarget* window);
// Asks the main window to connect to the chosen device: the kind of device connected, 0 for none
// (or without a main window).
int EnsureMainWindowConnection();

}  // namespace mxbeacon
