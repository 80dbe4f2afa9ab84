/*
 * Chooses how to make the 32-byte key from the passphrase length alone, compared with twice
 * kDerivedKeySize.
 */
#include "vexorlib/crypto/wlan_psk.h"

#include <cstring>

#include "vexorlib/crypto/hex_pairs.h"

namespace vexor {

bool DeriveWlanPsk(const char* passphrase, const char* ssid, uint8_t key[kDerivedKeySize]) {
    if (passphrase == nullptr) passphrase = "";
    if (ssid == nullptr) ssid = "";
    const size_t length = std::strlen(passphrase);

    if (length < 2 * kDerivedKeySize) {
        DeriveKey32(passphrase, ssid, 0, key);
        return true;
    }
    if (length == 2 * kDerivedKeySize) {
        HexPairsToBytes(std::string_view(passphrase, length), key, kDerivedKeySize);
        return true;
    }
    // Zeroing leaves the caller a defined key even when false is returned.
    std::memset(key, 0, kDerivedKeySize);
    return false;
}

}  // namespace vexor
