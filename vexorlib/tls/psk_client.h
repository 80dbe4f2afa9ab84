// The TLS pre-shared-key client side of the secure WebSocket: the client context and the key
// that the PSK callback derives from the user's password and the server's identity hint.
#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexor {

// The system's cipher list. Builds of OpenSSL without RC4 or 3DES still accept it and offer the
// two AES suites.
inline constexpr char kPskCipherList[] =
    "PSK-RC4-SHA:PSK-3DES-EDE-CBC-SHA:PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA";

// The user whose salt is the hint read as hexadecimal.
inline constexpr char kPskHexSaltUser[] = "admin";
// Most bytes of that hexadecimal salt.
inline constexpr size_t kPskHexSaltMax = 64;

// Client context: the version-flexible method capped at TLS 1.2, kPskCipherList and the PSK
// callback; no certificate is verified (the key authenticates both sides). Null on failure;
// free with SSL_CTX_free.
SSL_CTX* CreatePskClientContext();

// User name and password of one connection, reached by the PSK callback through the SSL object.
// Both are wiped by Wipe, by the next Set and when the object goes.
struct PskCredentials {
    std::string user;
    std::string password;
    // Copies both in place of the wiped old ones.
    void Set(std::string_view newUser, std::string_view newPassword);
    void Wipe();
    ~PskCredentials() { Wipe(); }
};

// Joins `credentials` (not owned; must outlive the handshake) to `ssl`. Without credentials the
// PSK callback refuses and the handshake fails.
bool AttachPskCredentials(SSL* ssl, const PskCredentials* credentials);

// The PBKDF2 salt for `user` and the server's identity hint (NULL or empty when the server sent
// none). The hint's part after its first "=" (or all of it) is used: for kPskHexSaltUser read as
// hexadecimal pairs (at most kPskHexSaltMax bytes), otherwise as the text user, "@", hint part.
std::vector<uint8_t> BuildPskSalt(std::string_view user, const char* hint);

// The callback's work: writes the identity (the user name, NUL-terminated, within
// `identityCapacity` bytes including the NUL) and the 32-byte key. Returns the key length, or 0
// (nothing usable written) when the user or password is missing or a buffer is too small.
unsigned ComputePskClientKey(const char* hint, const char* user, const char* password,
                             char* identity, size_t identityCapacity, uint8_t* key,
                             size_t keyCapacity);

}  // namespace vexor
