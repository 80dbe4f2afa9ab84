#pragma once
#include "platform/ui/message_target.h"

namespace mxbeacon {

// Enter and Esc do not end the windows that use this in their pre-translation: true (swallow)
// for a key-down of either, false for every other message.
bool FilterDialogKeys(const platform::Msg& msg);

}  // namespace mxbeacon
