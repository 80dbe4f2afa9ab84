// The WLAN pre-shared key that EncodeENVS writes into item 9/9.
#pragma once

#include <cstdint>

namespace vexor {

// A passphrase shorter than 64 bytes: PBKDF2-HMAC-SHA1 (4096 rounds, the SSID as salt), 32
// bytes. Exactly 64 bytes: the key itself in hexadecimal. Longer: all zero (no caller passes
// one; the record's key field holds 64 bytes).
void DeriveWlanPskForBlock(const char* passphrase, const char* ssid, uint8_t out[32]);

}  // namespace vexor
