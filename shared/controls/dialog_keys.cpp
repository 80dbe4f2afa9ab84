/*
 * The key filter is true only for a WM_KEYDOWN whose key code is Return or Escape.
 */
#include "shared/controls/dialog_keys.h"

namespace mxbeacon {

bool FilterDialogKeys(const platform::Msg& msg) {
    return msg.message == platform::WM_KEYDOWN &&
           (msg.wParam == platform::VK_RETURN || msg.wParam == platform::VK_ESCAPE);
}

}  // namespace mxbeacon
