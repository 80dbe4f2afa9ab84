// The key a PSK server must hold for a client salt, computed by OpenSSL (not by our code).
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexor::test {

inline std::vector<uint8_t> OpenSslPskKey(const std::string& password,
                                          const std::vector<uint8_t>& salt) {
    std::vector<uint8_t> key(32);
    const uint8_t empty = 0;
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()),
                           salt.empty() ? &empty : salt.data(), static_cast<int>(salt.size()), 4096,
                           static_cast<int>(key.size()), key.data());
    return key;
}

inline std::vector<uint8_t> TextBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace vexor::test
