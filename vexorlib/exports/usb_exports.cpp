/*
 * Exports listing, opening and closing of USB ports through the current session. With no session,
 * each call gives its own empty answer.
 */
#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

using vexor::Session;

extern "C" {

VEXORLIB_API int GetUSBCount(void) {
    auto* s = Session();
    return s ? s->ListUsbPorts() : 0;
}

VEXORLIB_API int GetUSBPort(int index) {
    const auto* s = Session();
    // Here -1 marks no session, where the count answers 0.
    return s ? s->UsbPort(index) : -1;
}

VEXORLIB_API int OpenUSB(int comNumber) {
    auto* s = Session();
    return s ? s->OpenUSB(comNumber) : USBOPEN_FAILED;
}

VEXORLIB_API int32_t IsOpenedUSB(void) {
    const auto* s = Session();
    return s && s->IsOpenedUSB() ? 1 : 0;
}

VEXORLIB_API void CloseUSB(void) {
    if (auto* s = Session()) s->CloseUSB();
}

}  // extern "C"
