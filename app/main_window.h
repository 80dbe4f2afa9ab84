#pragma once
// The program's main window: the receiver of the library's callbacks and of the messages that
// dialogs send "to the main window". Set by the main dialog while it exists.

#include "platform/ui/message_target.h"

namespace mxbeacon {

platform::MessageTarget* MainWindow();
void SetMainWindow(platform::MessageTarget* window);

}  // namespace mxbeacon
