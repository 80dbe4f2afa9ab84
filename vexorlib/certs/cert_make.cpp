/*
 * Builds P-256 keys and X.509 certificates from a CertRequest. MakeCert is the shared path: it
 * sets the version and serial, runs the validity from `now` for the request's days, attaches the
 * public key and adds subject entries from the request's fixed-size text fields. It then takes the
 * issuer name from the CA certificate or the new certificate itself, adds up to seven extension
 * texts, and signs with SHA-256. MakeSelfSignedCert passes the key as its own signer, and
 * MakeCASignedCert insists on a CA certificate. FillSerial has to run before either of them, or an
 * all-zero serial goes into the certificate unchanged.
 */
#include "vexorlib/certs/cert_make.h"

#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <memory>
#include <string>

#include "vexorlib/certs/cert_log.h"

Q_LOGGING_CATEGORY(lcCerts, "vexor.certs")

namespace vexor {
namespace {

// Turns request.days into the notAfter offset; for example, 365 days gives 31,536,000 seconds.
constexpr long kSecondsPerDay = 86400;

// The request's text fields are fixed char arrays that need not end in NUL. strnlen stops at N, so
// a full array of N characters gives all N characters and reads nothing past it.
template <std::size_t N>
std::string Field(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

// Decides whether AddSubjectEntry tries the UTF-8 reading first; any byte outside 7-bit ASCII
// counts.
bool HasBytesAbove7F(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) return true;
    }
    return false;
}

// The program hands subject texts over in UTF-8; read as single-byte text, a Korean name would
// arrive garbled. Pure ASCII keeps the single-byte reading (and so its string types), and a text
// that is not valid UTF-8 falls back to it.
bool AddSubjectEntry(X509_NAME* name, const char* field, const std::string& text) {
    // An unset field adds no entry and still counts as success, so it is simply absent from the
    // subject.
    if (text.empty()) return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    const int length = static_cast<int>(text.size());
    if (HasBytesAbove7F(text)) {
        // Position -1 with set 0 appends a new entry, so the order of SetSubject's table is the
        // order of the subject.
        if (X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, bytes, length, -1, 0) == 1) {
            return true;
        }
        // The failed UTF-8 attempt leaves errors on the queue; they are dropped before the
        // single-byte retry so they do not show up in a later call.
        ERR_clear_error();
    }
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC, bytes, length, -1, 0) == 1;
}

// Adds the entries in the table's fixed order. The first entry that will not add aborts, and
// MakeCert then returns nothing for the whole certificate.
bool SetSubject(X509* cert, const CertRequest& r) {
    X509_NAME* name = X509_get_subject_name(cert);
    const struct {
        const char* field;
        std::string text;
    } entries[] = {{"C", Field(r.C)},  {"ST", Field(r.ST)}, {"L", Field(r.L)},
                   {"O", Field(r.O)},  {"OU", Field(r.OU)}, {"emailAddress", Field(r.emailAddress)},
                   {"CN", Field(r.CN)}};
    for (const auto& e : entries) {
        if (!AddSubjectEntry(name, e.field, e.text)) {
            qCDebug(lcCerts).noquote() << "Error setting subject entry" << e.field;
            return false;
        }
    }
    return true;
}

// An extension text that does not build is skipped, as the configuration form allows.
void add_ext_to_cert(X509* cert, const std::string& text, X509* issuer, int nid) {
    // An empty text means the request asks for no such extension.
    if (text.empty()) return;
    // Some extensions (certificate policies) want a configuration database even when the text
    // refers to no section of it; an empty one serves.
    std::unique_ptr<CONF, decltype(&NCONF_free)> conf(NCONF_new(nullptr), &NCONF_free);
    X509V3_CTX ctx;
    // The issuer certificate lets an authority key identifier draw on the issuer's own key
    // identifier. When the certificate is self-issued, the new certificate itself is the issuer.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    // If NCONF_new failed, the context gets no database and the extension is still tried with a
    // null configuration.
    if (conf) X509V3_set_nconf(&ctx, conf.get());
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(conf.get(), &ctx, nid, text.c_str());
    if (ext == nullptr || X509_add_ext(cert, ext, -1) != 1) {
        qCDebug(lcCerts).noquote() << "Error add_ext_to_cert :" << QString::fromStdString(text);
    }
    // X509_add_ext stores its own copy, so the built extension is freed here on both paths; a null
    // extension is accepted by X509_EXTENSION_free.
    X509_EXTENSION_free(ext);
    // Clears the errors of a skipped extension so they are not mistaken for a later step's
    // failure.
    ERR_clear_error();
}

// A null caCert makes the certificate self-issued, with its issuer name and extension context
// taken from itself; signKey signs in both cases. On any early return, X509Ptr frees the partly
// built certificate.
X509Ptr MakeCert(EVP_PKEY* key, const CertRequest& r, X509* caCert, EVP_PKEY* signKey,
                 std::time_t now) {
    if (key == nullptr || signKey == nullptr) return nullptr;
    X509Ptr cert(X509_new());
    // The request's version goes to X509_set_version unchanged, and that call counts from zero (2
    // means v3).
    if (!cert || X509_set_version(cert.get(), r.version) != 1) return nullptr;

    // The serial bytes are read as a big-endian unsigned number, and leading zero bytes vanish
    // from the encoded integer.
    BignumPtr serial(BN_bin2bn(r.serial, sizeof r.serial, nullptr));
    if (!serial || BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) == nullptr) {
        return nullptr;
    }
    // `from` is both notBefore and the base of notAfter; with days = 30, notAfter is now +
    // 2,592,000 seconds.
    std::time_t from = now;
    if (X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, 0, &from) == nullptr ||
        X509_time_adj_ex(X509_getm_notAfter(cert.get()), 0,
                         static_cast<long>(r.days) * kSecondsPerDay, &from) == nullptr ||
        X509_set_pubkey(cert.get(), key) != 1 || !SetSubject(cert.get(), r)) {
        return nullptr;
    }

    const X509_NAME* issuerName = X509_get_subject_name(caCert ? caCert : cert.get());
    if (issuerName == nullptr) {
        qCDebug(lcCerts) << "Error getting subject from CA certificate";
        return nullptr;
    }
    if (X509_set_issuer_name(cert.get(), issuerName) != 1) {
        qCDebug(lcCerts) << "Error setting issuer name of certificate";
        return nullptr;
    }

    // This is the same issuer choice as for the name, so the key identifier extensions see a
    // matching issuer.
    X509* issuer = caCert ? caCert : cert.get();
    add_ext_to_cert(cert.get(), Field(r.subjectKeyIdentifier), issuer, NID_subject_key_identifier);
    add_ext_to_cert(cert.get(), Field(r.authorityKeyIdentifier), issuer,
                    NID_authority_key_identifier);
    add_ext_to_cert(cert.get(), Field(r.basicConstraints), issuer, NID_basic_constraints);
    add_ext_to_cert(cert.get(), Field(r.keyUsage), issuer, NID_key_usage);
    add_ext_to_cert(cert.get(), Field(r.extendedKeyUsage), issuer, NID_ext_key_usage);
    add_ext_to_cert(cert.get(), Field(r.certificatePolicies), issuer, NID_certificate_policies);
    add_ext_to_cert(cert.get(), Field(r.subjectAltName), issuer, NID_subject_alt_name);

    // X509_sign returns the signature length, so zero or below is a failure.
    if (X509_sign(cert.get(), signKey, EVP_sha256()) <= 0) {
        qCDebug(lcCerts) << "Error signing the new certificate";
        ERR_clear_error();
        return nullptr;
    }
    return cert;
}

}  // namespace

// Makes a key on the named curve in one call; the debug line reports its size, 256 for this curve.
EvpKeyPtr GenerateP256Key() {
    EvpKeyPtr key(EVP_EC_gen("prime256v1"));
    if (!key) {
        qCDebug(lcCerts) << "Error generating the ECC key.";
        ERR_clear_error();
        return nullptr;
    }
    qCDebug(lcCerts) << "ECC Key size:" << EVP_PKEY_get_bits(key.get()) << "bit";
    return key;
}

// A serial with any nonzero byte counts as set and is kept. Otherwise, with MCU ID bytes 8-11 = 11
// 22 33 44 and now = 0x12345678, the serial starts 11 22 33 44 78 56 34 12, and any later bytes
// stay zero.
void FillSerial(CertRequest& request, const std::uint8_t mcuId[20], std::time_t now) {
    for (std::uint8_t b : request.serial) {
        if (b != 0) return;
    }
    std::memcpy(request.serial, mcuId + 8, 4);
    // Going through 64 bits keeps only the low 32 bits of the time.
    const auto seconds = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now));
    for (int i = 0; i < 4; ++i)
        request.serial[4 + i] = static_cast<std::uint8_t>(seconds >> (8 * i));
}

X509Ptr MakeSelfSignedCert(EVP_PKEY* key, const CertRequest& request, std::time_t now) {
    return MakeCert(key, request, nullptr, key, now);
}

X509Ptr MakeCASignedCert(EVP_PKEY* key, const CertRequest& request, X509* caCert, EVP_PKEY* caKey,
                         std::time_t now) {
    // Refused here because MakeCert would read a null CA as self-issued, yet still sign with
    // caKey.
    if (caCert == nullptr) return nullptr;
    return MakeCert(key, request, caCert, caKey, now);
}

}  // namespace vexor
