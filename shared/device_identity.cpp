/*
 * Refills the program-wide identity of the connected device from the library's session getters.
 */
#include "shared/device_identity.h"

#include <cstring>

#include "vexorlib.h"

namespace mxbeacon {

DeviceIdentityRecord DeviceIdentity{};

void FillDeviceIdentity() {
    DeviceIdentity = DeviceIdentityRecord{};
    if (const char* host = GetHost()) {
        // Copying one byte less than the field keeps its last byte zero from the reset, so the
        // text stays terminated. A null from the library leaves the field empty.
        std::strncpy(DeviceIdentity.host, host, sizeof DeviceIdentity.host - 1);
    }
    if (const char* clientId = GetClientID()) {
        std::strncpy(DeviceIdentity.clientId, clientId, sizeof DeviceIdentity.clientId - 1);
    }
    if (const std::uint8_t* mcu = GetMCUID()) {
        std::memcpy(DeviceIdentity.mcuId, mcu, sizeof DeviceIdentity.mcuId);
    }
}

}  // namespace mxbeacon
