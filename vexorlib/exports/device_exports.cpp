// What identify learnt about the device, its live status, the stream switches and the reboot.
#include <cstdio>
#include <cstring>

#include "vexorlib.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

using vexor::ConnectedSession;
using vexor::CWndMain;
using vexor::Session;

namespace {

// Returns a session whose connection type is not CONNECT_NONE; it gates the identify data that do
// not need readiness.
CWndMain* TypeSet() {
    auto* s = Session();
    return s && s->connectType() != CONNECT_NONE ? s : nullptr;
}

// Adds s->ready() on top of TypeSet, for data and actions that need the device ready.
CWndMain* Ready() {
    auto* s = TypeSet();
    return s && s->ready() ? s : nullptr;
}

// Takes a plain function pointer, which the captureless lambdas below convert to. It answers ""
// rather than null when not ready, so callers always get a string.
const char* TextWhenReady(const char* (*text)(const vexor::DeviceIdentity&)) {
    const auto* s = Ready();
    return s ? text(s->device()) : "";
}

bool CopyUser(const CWndMain& s, int index, UserInfo* out) {
    // A negative index, or one at kUserCount or above, gives false with out untouched; this also
    // covers a loggedInUser outside the table.
    if (out == nullptr || index < 0 || index >= static_cast<int>(vexor::kUserCount)) return false;
    *out = s.device().users[static_cast<std::size_t>(index)];
    return true;
}

}  // namespace

extern "C" {

VEXORLIB_API uint8_t GetLoginUser(UserInfo* out) {
    const auto* s = TypeSet();
    return s && CopyUser(*s, s->device().loggedInUser, out) ? 1 : 0;
}

VEXORLIB_API uint8_t GetUser(UserInfo* out, unsigned index) {
    const auto* s = TypeSet();
    // The unsigned index is bounded before the cast to int, so huge values cannot wrap to negative
    // ones.
    return s && index < vexor::kUserCount && CopyUser(*s, static_cast<int>(index), out) ? 1 : 0;
}

VEXORLIB_API uint8_t GetLoginPassword(char* out) {
    const auto* s = TypeSet();
    if (s == nullptr || out == nullptr) return 0;
    // Copies kCredentialTextSize bytes whatever the text's length, so out must hold that many.
    std::memcpy(out, s->device().loginPassword.c_str(), vexor::kCredentialTextSize);
    return 1;
}

VEXORLIB_API uint8_t GetKey(uint8_t out[80]) {
    const auto* s = Ready();
    // The 80-byte key is given only when the device is ready and keyValid() holds.
    if (s == nullptr || out == nullptr || !s->keyValid()) return 0;
    std::memcpy(out, s->key().data(), 80);
    return 1;
}

VEXORLIB_API const uint8_t* GetMCUID(void) {
    const auto* s = Ready();
    // The pointer points into the session's own storage.
    return s ? s->device().mcuId.data() : nullptr;
}

VEXORLIB_API const char* GetClientID(void) {
    return TextWhenReady([](const vexor::DeviceIdentity& d) { return d.clientId.c_str(); });
}

VEXORLIB_API const char* GetHost(void) {
    return TextWhenReady([](const vexor::DeviceIdentity& d) { return d.hostName.c_str(); });
}

VEXORLIB_API const char* GetProductName(void) {
    return TextWhenReady([](const vexor::DeviceIdentity& d) { return d.productName.c_str(); });
}

VEXORLIB_API const char* GetPkgwareInfomation(void) {
    return TextWhenReady([](const vexor::DeviceIdentity& d) { return d.pkgwareInfo.c_str(); });
}

VEXORLIB_API const char* GetFilename(void) {
    // Unlike the identify texts, the file name needs a connected session rather than a ready one.
    const auto* s = ConnectedSession();
    return s ? s->device().fileName.c_str() : "";
}

VEXORLIB_API const char* GetDFUVersion(void) {
    return TextWhenReady([](const vexor::DeviceIdentity& d) { return d.dfuVersion.c_str(); });
}

VEXORLIB_API uint8_t IsPkgware(void) {
    const auto* s = TypeSet();
    return s && s->device().pkgPresent ? 1 : 0;
}

VEXORLIB_API uint8_t UsableLAN(void) {
    const auto* s = TypeSet();
    return s && s->device().lanUsable ? 1 : 0;
}

VEXORLIB_API uint8_t UsableWLAN(void) {
    const auto* s = TypeSet();
    return s && s->device().wlanUsable ? 1 : 0;
}

VEXORLIB_API uint8_t UsableIPv6(void) {
    const auto* s = TypeSet();
    return s && s->device().ipv6Usable ? 1 : 0;
}

VEXORLIB_API const char* GetUptime(void) {
    auto* s = ConnectedSession();
    // Uptime and the network texts are queried from the device first; a failed query gives ""
    // instead of the stored text.
    return s && s->QueryUptime() ? s->device().uptime.c_str() : "";
}

VEXORLIB_API const char* GetIPv4(void) {
    auto* s = ConnectedSession();
    return s && s->QueryNetText(CWndMain::NetText::Ipv4) ? s->device().ipv4.c_str() : "";
}

VEXORLIB_API const char* GetSubnet(void) {
    auto* s = ConnectedSession();
    return s && s->QueryNetText(CWndMain::NetText::Subnet) ? s->device().subnet.c_str() : "";
}

VEXORLIB_API const char* GetGateway(void) {
    auto* s = ConnectedSession();
    return s && s->QueryNetText(CWndMain::NetText::Gateway) ? s->device().gateway.c_str() : "";
}

VEXORLIB_API const char* GetDNS(void) {
    auto* s = ConnectedSession();
    return s && s->QueryNetText(CWndMain::NetText::Dns) ? s->device().dns.c_str() : "";
}

VEXORLIB_API const char* GetSSID(void) {
    auto* s = ConnectedSession();
    return s && s->QuerySsid() ? s->device().ssid.c_str() : "";
}

VEXORLIB_API void GetMAC(char* out, char separator) {
    const auto* s = Session();
    if (s == nullptr || out == nullptr) return;
    // Appends at the current end of out, so out must already hold a terminated string, empty for a
    // fresh one.
    char* at = out + std::strlen(out);
    const auto& mac = s->device().mac;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        // A size of 3 fits two hex digits and the NUL, so snprintf returns 2. For a six-byte
        // address with ':' the loop appends 6*2+5 = 17 characters.
        at += std::snprintf(at, 3, "%02x", mac[i]);
        if (separator != 0 && i + 1 < mac.size()) *at++ = separator;
    }
    *at = 0;
}

VEXORLIB_API uint8_t CallbackOutput(OutputCallback callback) {
    auto* s = Session();
    if (s == nullptr) return 0;
    // The callback is kept even when not connected; in that case stream 2 is left alone and 0 is
    // returned.
    s->callbacks().output = callback;
    return ConnectedSession() && s->SwitchStream(2, callback != nullptr) ? 1 : 0;
}

VEXORLIB_API uint8_t CallbackFirmwareLog(FirmwareLogCallback callback) {
    auto* s = Session();
    if (s == nullptr) return 0;
    s->callbacks().firmwareLog = callback;
    // Works as for output, but on stream 3.
    return ConnectedSession() && s->SwitchStream(3, callback != nullptr) ? 1 : 0;
}

VEXORLIB_API uint8_t Reboot(int mode) {
    auto* s = Ready();
    return s && s->Reboot(mode) ? 1 : 0;
}

}  // extern "C"
