// WLAN scan: the access points the device sees.
#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

extern "C" {

VEXORLIB_API int GetAPList(void) {
    auto* s = vexor::Session();
    if (s == nullptr || s->connectType() == CONNECT_NONE || !s->ready()) return -1;
    return s->ScanAccessPoints();
}

VEXORLIB_API const ScanItemInfo* GetScanItem(int index) {
    const auto* s = vexor::Session();
    return s ? s->ScanItem(index) : nullptr;
}

}  // extern "C"
