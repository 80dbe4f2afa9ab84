/*
 * Supplies the client side of TLS-PSK: a context whose PSK callback finds the connection's
 * PskCredentials through an ex-data slot on the SSL object and derives the key from them.
 * AttachPskCredentials must run on each SSL object before its handshake. The callback then builds
 * a salt from the user and the server's hint, runs two PBKDF2-SHA1 blocks, and hands OpenSSL the
 * user as identity and the first kDerivedKeySize bytes as key.
 */
#include "vexorlib/tls/psk_client.h"

#include <cstring>

#include "vexorlib/crypto/hex_pairs.h"
#include "vexorlib/crypto/pbkdf2_sha1.h"
#include "vexorlib/crypto/secure_zero.h"

namespace vexor {
namespace {

// One ex-data slot serves every SSL object and is reserved on first use. A negative index from
// OpenSSL makes both the callback and AttachPskCredentials refuse.
int CredentialsIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

unsigned PskClientCallback(SSL* ssl, const char* hint, char* identity,
                           unsigned int maxIdentityLength, unsigned char* psk,
                           unsigned int maxPskLength) {
    const int index = CredentialsIndex();
    if (index < 0) return 0;
    const auto* credentials = static_cast<const PskCredentials*>(SSL_get_ex_data(ssl, index));
    // Returning 0 gives OpenSSL no key, so the handshake fails instead of going on without
    // credentials.
    if (credentials == nullptr) return 0;
    // OpenSSL's identity buffer holds one byte more than it announces; staying within the
    // announced length keeps the NUL inside either way.
    return ComputePskClientKey(hint, credentials->user.c_str(), credentials->password.c_str(),
                               identity, maxIdentityLength, psk, maxPskLength);
}

}  // namespace

void PskCredentials::Set(std::string_view newUser, std::string_view newPassword) {
    Wipe();
    // Assigned, not built as temporaries: a buffer that grows gives back only wiped bytes.
    user.assign(newUser);
    password.assign(newPassword);
}

void PskCredentials::Wipe() {
    // Zeroed through data() before clear, since clear itself does not overwrite the characters.
    SecureZero(user.data(), user.size());
    SecureZero(password.data(), password.size());
    user.clear();
    password.clear();
}

SSL_CTX* CreatePskClientContext() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr) return nullptr;
    // Any setup failure frees the half-built context, so the caller gets null and has nothing to
    // free.
    if (SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(context, kPskCipherList) != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    SSL_CTX_set_psk_client_callback(context, &PskClientCallback);
    return context;
}

bool AttachPskCredentials(SSL* ssl, const PskCredentials* credentials) {
    const int index = CredentialsIndex();
    if (ssl == nullptr || index < 0) return false;
    return SSL_set_ex_data(ssl, index, const_cast<PskCredentials*>(credentials)) == 1;
}

std::vector<uint8_t> BuildPskSalt(std::string_view user, const char* hint) {
    std::string_view part = hint != nullptr ? std::string_view(hint) : std::string_view();
    if (const size_t equals = part.find('='); equals != std::string_view::npos) {
        part.remove_prefix(equals + 1);
    }

    std::vector<uint8_t> salt;
    // Example: user "bob" with hint "id=xyz" gives the text "bob@xyz", and a null hint gives
    // "bob@". For kPskHexSaltUser the buffer is sized to kPskHexSaltMax, then shrunk to the byte
    // count HexPairsToBytes reports, which may be zero.
    if (user == kPskHexSaltUser) {
        salt.resize(kPskHexSaltMax);
        salt.resize(HexPairsToBytes(part, salt.data(), salt.size()));
        return salt;
    }
    salt.reserve(user.size() + 1 + part.size());
    salt.insert(salt.end(), user.begin(), user.end());
    salt.push_back('@');
    salt.insert(salt.end(), part.begin(), part.end());
    return salt;
}

unsigned ComputePskClientKey(const char* hint, const char* user, const char* password,
                             char* identity, size_t identityCapacity, uint8_t* key,
                             size_t keyCapacity) {
    if (user == nullptr || password == nullptr || identity == nullptr || key == nullptr) return 0;
    const size_t userLength = std::strlen(user);
    // Example: user "bob" needs 4 identity bytes with its NUL. A 3-byte buffer yields 0 before
    // anything is derived or written.
    if (userLength + 1 > identityCapacity || keyCapacity < kDerivedKeySize) {
        return 0;
    }

    const std::vector<uint8_t> salt = BuildPskSalt(user, hint);
    // PBKDF2 block 1 then block 2, each one SHA-1 digest long, so their concatenation covers a key
    // longer than one digest. Only its first kDerivedKeySize bytes are kept.
    uint8_t blocks[2 * kSha1DigestSize];
    // An empty salt must not be read as a NUL-terminated text of unknown end.
    const uint8_t* saltBytes = salt.empty() ? reinterpret_cast<const uint8_t*>("") : salt.data();
    Pbkdf2Sha1BlockRaw(password, std::strlen(password), saltBytes, salt.size(), 1,
                       kPbkdf2Iterations, blocks);
    Pbkdf2Sha1BlockRaw(password, std::strlen(password), saltBytes, salt.size(), 2,
                       kPbkdf2Iterations, blocks + kSha1DigestSize);

    // Both outputs are written only after both blocks exist, and the stack copy of the blocks is
    // zeroed right after use.
    std::memcpy(identity, user, userLength + 1);
    std::memcpy(key, blocks, kDerivedKeySize);
    SecureZero(blocks, sizeof(blocks));
    return static_cast<unsigned>(kDerivedKeySize);
}

}  // namespace vexor
