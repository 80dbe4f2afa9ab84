/*
 * Exports the connection type, the transport state and the registration of status, login and
 * console callbacks on the current session.
 */
#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

using vexor::Session;

extern "C" {

VEXORLIB_API int GetConnectType(void) {
    const auto* s = Session();
    return s ? s->connectType() : CONNECT_NONE;
}

VEXORLIB_API int32_t IsConnected(void) {
    const auto* s = Session();
    return s && s->IsTransportUp() ? 1 : 0;
}

VEXORLIB_API void CallbackDeviceStatus(DeviceStatusCallback callback) {
    // Without a session the callback is dropped, not kept for later.
    if (auto* s = Session()) s->callbacks().deviceStatus = callback;
}

VEXORLIB_API void CallbackLogin(LoginCallback callback) {
    if (auto* s = Session()) s->callbacks().login = callback;
}

VEXORLIB_API void CallbackConsole(ConsoleCallback callback) {
    if (auto* s = Session()) s->callbacks().console = callback;
}

}  // extern "C"
