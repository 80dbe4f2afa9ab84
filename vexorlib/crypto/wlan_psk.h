// The WLAN pre-shared key from a passphrase (the IEEE 802.11i passphrase-to-PSK mapping).
#pragma once

#include <cstdint>

#include "vexorlib/crypto/pbkdf2_sha1.h"

namespace vexor {

// Below 64 bytes the passphrase is run through PBKDF2 with the SSID as salt; exactly 64 bytes
// are the key in hexadecimal (read pair by pair as HexPairValue does). A longer passphrase has no
// key: `key` is zeroed and the result is false. NULL texts count as empty.
bool DeriveWlanPsk(const char* passphrase, const char* ssid, uint8_t key[kDerivedKeySize]);

}  // namespace vexor
