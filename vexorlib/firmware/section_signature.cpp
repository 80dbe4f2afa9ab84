/*
 * Checks an ECDSA P-256 signature stored inside a section. VerifySectionSignature bounds-checks
 * the item, hashes the section up to r with DigestSignedPart, turns the raw r and s into DER with
 * EncodeSignature, and builds the public key with MakePublicKey. The helpers share no state, but
 * each must succeed before EVP_PKEY_verify is reached. Every OpenSSL object is held by a
 * unique_ptr with its matching free function, so each early return releases what was already made.
 */
#include "vexorlib/firmware/section_signature.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vexor::firmware {
namespace {

// An uncompressed point: the 0x04 prefix followed by two 32-byte coordinates.
constexpr std::size_t kPointSize = 65;
constexpr std::size_t kScalarSize = 32;
constexpr std::size_t kSignedPartAfterItem = 16;  // item head and the 12 bytes before r
constexpr std::size_t kZeroedFrom = 8;            // bytes 8 and 9 count as zero
constexpr std::size_t kZeroedTo = 10;

// Lets unique_ptr release each OpenSSL type with that type's own free function.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using SigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using BldPtr = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

PkeyPtr MakePublicKey(std::span<const std::uint8_t> point) {
    // Only the uncompressed form is accepted; a compressed or bare 64-byte key is refused here
    // before OpenSSL sees it.
    if (point.size() != kPointSize || point[0] != 0x04) return nullptr;
    BldPtr bld(OSSL_PARAM_BLD_new());
    if (!bld ||
        !OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                          point.size())) {
        return nullptr;
    }
    ParamsPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return nullptr;
    EVP_PKEY* key = nullptr;
    // The selection asks for a public key only; on success the new key is owned by the returned
    // pointer.
    if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0) return nullptr;
    return PkeyPtr(key);
}

bool DigestSignedPart(std::span<const std::uint8_t> signedPart,
                      std::array<std::uint8_t, 32>& digest) {
    MdCtxPtr md(EVP_MD_CTX_new());
    if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1) return false;
    // The caller's bytes are never changed: the two zeroed bytes go in from a copy of their own.
    const std::array<std::uint8_t, kZeroedTo - kZeroedFrom> zeros{};
    // Both ends are clamped so that a part shorter than ten bytes still hashes: with 9 bytes,
    // headEnd is 8 and zeroEnd is 9, so one zero byte and no tail follow.
    const std::size_t headEnd = std::min(signedPart.size(), kZeroedFrom);
    const std::size_t zeroEnd = std::min(signedPart.size(), kZeroedTo);
    if (EVP_DigestUpdate(md.get(), signedPart.data(), headEnd) != 1 ||
        EVP_DigestUpdate(md.get(), zeros.data(), zeroEnd - headEnd) != 1 ||
        EVP_DigestUpdate(md.get(), signedPart.data() + zeroEnd, signedPart.size() - zeroEnd) != 1) {
        return false;
    }
    unsigned int length = 0;
    // Fails unless SHA-256 wrote exactly 32 bytes.
    return EVP_DigestFinal_ex(md.get(), digest.data(), &length) == 1 && length == digest.size();
}

// r and s as the DER signature that EVP verification takes.
std::vector<unsigned char> EncodeSignature(std::span<const std::uint8_t> rs) {
    SigPtr sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(rs.data(), kScalarSize, nullptr);
    BIGNUM* s = BN_bin2bn(rs.data() + kScalarSize, kScalarSize, nullptr);
    // ECDSA_SIG_set0 takes r and s only when it succeeds, so they are freed here on any failure;
    // BN_free ignores a null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    unsigned char* der = nullptr;
    // With a null output pointer, i2d allocates the buffer itself; it is copied out and then
    // released with OPENSSL_free.
    const int length = i2d_ECDSA_SIG(sig.get(), &der);
    if (length <= 0) return {};
    std::vector<unsigned char> out(der, der + length);
    OPENSSL_free(der);
    return out;
}

}  // namespace

bool VerifySectionSignature(std::span<const std::uint8_t> section, std::size_t itemOffset,
                            std::span<const std::uint8_t> publicKey) {
    // The first test keeps the subtraction from wrapping. Together the two tests leave room for
    // the item's 16 signed bytes plus r and s.
    if (itemOffset > section.size() || section.size() - itemOffset < kSignatureItemMinLength) {
        return false;
    }
    // With itemOffset 100, the digest covers bytes 0 to 115, r is bytes 116 to 147 and s is bytes
    // 148 to 179; the check above guaranteed these by requiring 180 bytes.
    const std::size_t signedLength = itemOffset + kSignedPartAfterItem;
    std::array<std::uint8_t, 32> digest{};
    if (!DigestSignedPart(section.first(signedLength), digest)) return false;

    const auto der = EncodeSignature(section.subspan(signedLength, 2 * kScalarSize));
    PkeyPtr key = MakePublicKey(publicKey);
    if (der.empty() || !key) return false;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0) return false;
    // The digest is passed as is and the context does not hash it again. A result of 0 means a bad
    // signature and a negative value means an error, so only 1 passes.
    return EVP_PKEY_verify(ctx.get(), der.data(), der.size(), digest.data(), digest.size()) == 1;
}

}  // namespace vexor::firmware
