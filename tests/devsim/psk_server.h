// The device's TLS side: TLS 1.2 with the pre-shared-key suites, an identity hint naming the
// device, and keys derived from the passwords of the device's users.
#pragma once

#include <openssl/ssl.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tests/devsim/wire_format.h"

namespace devsim {

struct PskServerConfig {
    // The hint is "<tag>=<40 lower-case hex of the MCU ID>" unless `hint` replaces it.
    std::string tag = "vexor";
    std::array<uint8_t, 20> mcu_id = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x23,
                                      0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x10, 0x32, 0x54, 0x76};
    // Set: this hint instead (an empty text sends no hint at all).
    std::optional<std::string> hint;
    // User name -> password.
    std::map<std::string, std::string> users = {{"admin", "admin"}};
    // Set: the device's own stored key for an identity, which replaces the one derived from
    // `users`; nothing means `users` decides. Called on the server's thread.
    std::function<std::optional<Bytes>(std::string_view identity)> stored_key;
    // Set: every handshake is refused at the client's hello with this fatal alert.
    std::optional<uint8_t> alert;
};

// The hint the device sends (empty: none).
std::string PskHint(const PskServerConfig& config);

// The device's key for `user` with `password` under `hint`: PBKDF2-HMAC-SHA1, 4096 rounds,
// 32 bytes. The salt is the hint's part after its first "=" (all of it without one): for the
// admin that part read as hexadecimal pairs (at most 64 bytes; a pair that is not hexadecimal
// counts for its leading hex digits), for anyone else the text "user@part".
Bytes DevicePskKey(std::string_view user, std::string_view password, std::string_view hint);

// A server context for `config`, which must outlive it; null on failure. Free with SSL_CTX_free.
SSL_CTX* CreatePskServerContext(const PskServerConfig* config);

}  // namespace devsim
