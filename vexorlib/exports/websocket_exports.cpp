/*
 * Exports the plain and secure WebSocket connections and the on-link target, all on the current
 * session. A null host gives -1, and other null strings become "" before they are forwarded.
 */
#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

using vexor::Session;

extern "C" {

VEXORLIB_API int ConnectWS(const char* host, const char* path, int port) {
    auto* s = Session();
    if (s == nullptr || host == nullptr) return -1;
    return s->ConnectWS(host, path ? path : "", port);
}

VEXORLIB_API void DisconnectWS(void) {
    if (auto* s = Session()) {
        // The plain teardown is done here step by step; the secure one is left to SecureTeardown.
        s->socketWS().CloseSocket();
        s->setConnectType(CONNECT_NONE);
    }
}

VEXORLIB_API uint8_t IsConnectedWS(void) {
    const auto* s = Session();
    return s && s->socketWS().connected() ? 1 : 0;
}

VEXORLIB_API int ConnectWSS(const char* host, const char* path, int port, const char* user,
                            const char* password) {
    auto* s = Session();
    if (s == nullptr || host == nullptr) return -1;
    // User and password default to "" as well.
    return s->ConnectWSS(host, path ? path : "", port, user ? user : "", password ? password : "");
}

VEXORLIB_API void DisconnectWSS(void) {
    if (auto* s = Session()) s->SecureTeardown();
}

VEXORLIB_API uint8_t SetOnLinkTarget(const char* target, int adapterIndex) {
    auto* s = Session();
    if (s == nullptr) return 0;
    // A null target clears the stored target and still reports 0.
    if (target == nullptr) {
        s->onLinkTarget().Clear();
        return 0;
    }
    return s->onLinkTarget().Set(target, adapterIndex) ? 1 : 0;
}

VEXORLIB_API uint8_t IsConnectedWSS(void) {
    const auto* s = Session();
    return s && s->socketWSS().connected() ? 1 : 0;
}

}  // extern "C"
