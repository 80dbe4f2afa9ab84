/*
 * Hands a caller's package bytes to the session's package change, with the progress callback
 * installed first.
 */
#include <span>

#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

using vexor::Session;

extern "C" {

VEXORLIB_API int ChangePkgware(const uint8_t* data, int length, ProgressCallback progress) {
    auto* s = Session();
    if (!s) return CHANGE_NOT_CONNECTED;
    s->callbacks().progress = progress;
    if (!data || length <= 0) {
        // Cleared again on bad input, so no callback stays installed after the failure.
        s->callbacks().progress = nullptr;
        return CHANGE_PACKAGE_FAILED;
    }
    return s->ChangePkgware({data, static_cast<std::size_t>(length)});
}

}  // extern "C"
