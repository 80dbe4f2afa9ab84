/*
 * Forwards user passwords, SSH keys and the WLAN passphrase. Only SetSSHPassword needs no session,
 * because it derives its 32 bytes locally.
 */
#include "vexorlib.h"
#include "vexorlib/session/credentials.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

extern "C" {

VEXORLIB_API uint8_t SetPassword(const char* password) {
    auto* s = vexor::Session();
    // A null id stores the password without an id.
    return s != nullptr && vexor::StoreUserPassword(*s, nullptr, password) ? 1 : 0;
}

VEXORLIB_API uint8_t SetIDPassword(const char* id, const char* password) {
    auto* s = vexor::Session();
    // SetIDPassword requires an id but passes a null password on as it is.
    if (s == nullptr || id == nullptr) return 0;
    return vexor::StoreUserPassword(*s, id, password) ? 1 : 0;
}

VEXORLIB_API uint8_t SetSSHPassword(uint8_t out[32], const char* user, const char* password,
                                    const uint8_t salt[20]) {
    if (out == nullptr || user == nullptr || password == nullptr || salt == nullptr) return 0;
    vexor::DeriveUserKey(password, user, salt, out);
    // The only condition for returning 1 is that all four pointers are set.
    return 1;
}

VEXORLIB_API uint8_t SetPSK(const char* passphrase) {
    auto* s = vexor::Session();
    return s != nullptr && vexor::SendPskRecord(*s, passphrase) ? 1 : 0;
}

}  // extern "C"
