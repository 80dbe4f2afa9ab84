// Identify: what the session learns about the device once a transport is up, and the login.
#include "vexorlib/session/wnd_main.h"

namespace vexor {

// The exchange with the device comes with the identify and login code; until then a transport
// that is up stays up without identify.
bool CWndMain::RunIdentify() {
    return true;
}

}  // namespace vexor
