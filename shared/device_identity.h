#pragma once
// How the current device was reached, and who it is.

#include <cstdint>

namespace mxbeacon {

// Not the library's connect type: set by a successful connect, kept after a disconnect.
enum DeviceKind : int {
    DEVICE_NONE = 0,
    DEVICE_LAN = 1,     // a search record with a MAC text
    DEVICE_REMOTE = 2,  // a typed address, a record without a MAC text
    DEVICE_USB = 3,
};

// Zeroed and refilled after every connect; read by the Security page.
struct DeviceIdentityRecord {
    char host[32];           // GetHost, at most 31 characters
    char clientId[20];       // GetClientID, at most 19 characters
    std::uint8_t mcuId[20];  // GetMCUID; zero when the device has none
};

extern DeviceIdentityRecord DeviceIdentity;

// Zeroes DeviceIdentity and copies it from the library's session (after a connect).
void FillDeviceIdentity();

}  // namespace mxbeacon
