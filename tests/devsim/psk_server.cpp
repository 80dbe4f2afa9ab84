/*
 * Sets up an OpenSSL TLS 1.2 server that negotiates only PSK cipher suites and derives each
 * client's key the way the device does. The context carries the PskServerConfig as app data.
 * ServerKey resolves the identity on every handshake, preferring a stored key and otherwise
 * deriving one from the user's password and the hint. RefuseHello can abort every handshake with a
 * configured alert, so the config must outlive the context.
 */
#include "tests/devsim/psk_server.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace devsim {
namespace {

constexpr char kCipherList[] = "PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA";
constexpr int kRounds = 4096;
constexpr size_t kKeySize = 32;
constexpr size_t kHexSaltMax = 64;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A pair reads like strtoul on two characters: its leading hex digits, 0 when none.
uint8_t PairValue(char hi, char lo) {
    // ('3','f') gives 0x3F, ('3','x') gives 3, and ('x','3') gives 0.
    const int h = HexValue(hi);
    if (h < 0) return 0;
    const int l = HexValue(lo);
    return static_cast<uint8_t>(l < 0 ? h : h * 16 + l);
}

const PskServerConfig* ConfigOf(SSL* ssl) {
    return static_cast<const PskServerConfig*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

unsigned ServerKey(SSL* ssl, const char* identity, unsigned char* psk, unsigned max_len) {
    const PskServerConfig* config = ConfigOf(ssl);
    // Returning 0 makes OpenSSL fail the handshake, and the buffer must hold the full 32-byte key.
    if (config == nullptr || identity == nullptr || max_len < kKeySize) return 0;
    if (config->stored_key) {
        if (const auto stored = config->stored_key(identity)) {
            if (stored->size() != kKeySize) return 0;  // a cleared key admits no one
            std::memcpy(psk, stored->data(), stored->size());
            return static_cast<unsigned>(stored->size());
        }
    }
    const auto user = config->users.find(identity);
    if (user == config->users.end()) return 0;  // unknown identity
    // The derived key is always 32 bytes, which the max_len check above already admits.
    const Bytes key = DevicePskKey(user->first, user->second, PskHint(*config));
    std::memcpy(psk, key.data(), key.size());
    return static_cast<unsigned>(key.size());
}

int RefuseHello(SSL* ssl, int* alert, void*) {
    const PskServerConfig* config = ConfigOf(ssl);
    // With no alert configured, the handshake goes on untouched.
    if (config == nullptr || !config->alert) return SSL_CLIENT_HELLO_SUCCESS;
    *alert = *config->alert;
    return SSL_CLIENT_HELLO_ERROR;
}

}  // namespace

std::string PskHint(const PskServerConfig& config) {
    if (config.hint) return *config.hint;
    static constexpr char kDigits[] = "0123456789abcdef";
    // Tag "x" with mcu_id {0x01, 0xAB} gives "x=01ab".
    std::string hint = config.tag + "=";
    for (uint8_t b : config.mcu_id) {
        hint.push_back(kDigits[b >> 4]);
        hint.push_back(kDigits[b & 15]);
    }
    return hint;
}

Bytes DevicePskKey(std::string_view user, std::string_view password, std::string_view hint) {
    const size_t eq = hint.find('=');
    // Only the part after the first '=' feeds the salt; a hint without '=' is used whole.
    const std::string_view part = eq == std::string_view::npos ? hint : hint.substr(eq + 1);
    Bytes salt;
    // The admin user's salt is the hint part decoded from hex, at most 64 bytes from 128 digits.
    // Any other user's salt is the user name, '@', and the hint part as text.
    if (user == "admin") {
        const size_t pairs = std::min(part.size() / 2, kHexSaltMax);
        for (size_t i = 0; i < pairs; ++i) salt.push_back(PairValue(part[2 * i], part[2 * i + 1]));
    } else {
        salt.assign(user.begin(), user.end());
        salt.push_back('@');
        salt.insert(salt.end(), part.begin(), part.end());
    }
    Bytes key(kKeySize);
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), kRounds, static_cast<int>(key.size()),
                           key.data());
    return key;
}

SSL_CTX* CreatePskServerContext(const PskServerConfig* config) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (ctx == nullptr) return nullptr;
    const std::string hint = PskHint(*config);
    const bool ok = SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
                    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) == 1 &&
                    SSL_CTX_set_cipher_list(ctx, kCipherList) == 1 &&
                    SSL_CTX_use_psk_identity_hint(ctx, hint.empty() ? nullptr : hint.c_str()) == 1;
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL_CTX_set_app_data(ctx, const_cast<PskServerConfig*>(config));
    SSL_CTX_set_psk_server_callback(ctx, ServerKey);
    SSL_CTX_set_client_hello_cb(ctx, RefuseHello, nullptr);
    return ctx;
}

}  // namespace devsim
