/*
 * Turns an OpenSSL private key into the store items for a host or client role. KeyItems picks by
 * base key type: RsaItem packs the primes p and q into one fixed 256-byte value, and EcItems gives
 * two items, the curve's DER object identifier and the private scalar. Any failure gives no items,
 * and the OpenSSL error queue is emptied before returning either way.
 */
#include "vexorlib/certs/key_items.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include "vexorlib/certs/cert_log.h"
#include "vexorlib/crypto/secure_zero.h"

namespace vexor {
namespace {

// Returns the named big-number parameter as an owned handle, freed later with BN_clear_free; null
// when the key does not hold that parameter.
BignumPtr BignumParam(EVP_PKEY* key, const char* name) {
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return nullptr;
    return BignumPtr(value);
}

std::optional<KeyItem> RsaItem(EVP_PKEY* key, CertRole role) {
    const auto p = BignumParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1);
    const auto q = BignumParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
    if (!p || !q) return std::nullopt;
    // p fills bytes 0 to 127 and q bytes 128 to 255, each right-aligned with leading zeros;
    // BN_bn2binpad fails when a prime needs more than 128 bytes, so a 2048-bit key with 1024-bit
    // primes just fits.
    KeyItem item{RoleSub(role, kRsaKeySub), std::vector<std::uint8_t>(2 * kRsaPrimeSize, 0)};
    if (BN_bn2binpad(p.get(), item.value.data(), kRsaPrimeSize) < 0 ||
        BN_bn2binpad(q.get(), item.value.data() + kRsaPrimeSize, kRsaPrimeSize) < 0) {
        // The half-written primes are wiped before the item is dropped.
        SecureZero(item.value.data(), item.value.size());
        qCDebug(lcCerts) << "RSA key larger than 2048 bits:" << EVP_PKEY_get_bits(key);
        return std::nullopt;
    }
    return item;
}

std::optional<std::vector<KeyItem>> EcItems(EVP_PKEY* key, CertRole role) {
    char group[64] = {};
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                       nullptr) != 1) {
        return std::nullopt;
    }
    // The group name may be a short name such as prime256v1 or a NIST name such as P-256, hence
    // the second lookup.
    int nid = OBJ_txt2nid(group);
    if (nid == NID_undef) nid = EC_curve_nist2nid(group);
    const int bits = EVP_PKEY_get_bits(key);
    // Both the curve and the bit size must match one of the three accepted curves.
    const bool known = (nid == NID_X9_62_prime256v1 && bits == 256) ||
                       (nid == NID_secp384r1 && bits == 384) ||
                       (nid == NID_secp521r1 && bits == 521);
    if (!known) {
        qCDebug(lcCerts) << "EC key on an unsupported curve:" << group << bits;
        return std::nullopt;
    }
    const ASN1_OBJECT* object = OBJ_nid2obj(nid);
    // A first call with a null output only measures the DER length; the second writes it and moves
    // `out` past it.
    const int oidLength = i2d_ASN1_OBJECT(object, nullptr);
    if (oidLength <= 0) return std::nullopt;
    KeyItem curve{RoleSub(role, kEcCurveSub), std::vector<std::uint8_t>(oidLength)};
    unsigned char* out = curve.value.data();
    i2d_ASN1_OBJECT(object, &out);

    const auto scalar = BignumParam(key, OSSL_PKEY_PARAM_PRIV_KEY);
    if (!scalar) return std::nullopt;
    const int n = BN_num_bytes(scalar.get());
    // An MPI body: a leading zero keeps a scalar with its top bit set positive.
    const int lead = n > 0 && BN_num_bits(scalar.get()) % 8 == 0 ? 1 : 0;
    // Example: a 256-bit scalar whose top byte is 0x9F has 256 bits, so lead is 1 and the value is
    // 33 bytes, 0x00 and then the 32 bytes; a 255-bit scalar keeps its 32 bytes. A zero scalar
    // gives an empty value.
    KeyItem secret{RoleSub(role, kEcScalarSub), std::vector<std::uint8_t>(n + lead, 0)};
    BN_bn2bin(scalar.get(), secret.value.data() + lead);
    return std::vector<KeyItem>{std::move(curve), std::move(secret)};
}

}  // namespace

std::optional<std::vector<KeyItem>> KeyItems(EVP_PKEY* key, CertRole role) {
    if (key == nullptr) return std::nullopt;
    std::optional<std::vector<KeyItem>> items;
    switch (EVP_PKEY_get_base_id(key)) {
        case EVP_PKEY_RSA:
            if (auto item = RsaItem(key, role)) items = std::vector<KeyItem>{std::move(*item)};
            break;
        case EVP_PKEY_EC:
            items = EcItems(key, role);
            break;
        default:
            qCDebug(lcCerts) << "unsupported private key type";
            break;
    }
    // Clears whatever errors the OpenSSL calls left queued, so later callers do not see them.
    ERR_clear_error();
    return items;
}

}  // namespace vexor
