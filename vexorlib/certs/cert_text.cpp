/*
 * Renders DER certificates as CR LF text for display and extracts their common name. CertText
 * parses the certificate and prints each part into one memory BIO. After each piece it drains the
 * BIO through TakePart, so pieces never mix. The parts come in a fixed order: issuer, validity,
 * subject, signature algorithm, public key, extensions. CertToText appends that text into a
 * caller's bounded buffer, and CertCommonName yields the subject's common name as UTF-8, cut on a
 * character boundary. OpenSSL's error queue is cleared after parsing and printing, so nothing
 * stays on it for later calls.
 */
#include "vexorlib/certs/cert_text.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>

#include "vexorlib/certs/openssl_types.h"

namespace vexor {
namespace {

// Each printed piece is taken up to this many bytes.
constexpr std::size_t kPartLimit = 1023;

X509Ptr ParseDer(const std::uint8_t* der, std::size_t length) {
    // Lengths above 0x7FFFFFFF are refused, so the cast to long stays positive even where long is
    // 32 bits.
    if (der == nullptr || length == 0 || length > 0x7FFFFFFF) return nullptr;
    const unsigned char* p = der;
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(length)));
    // A failed parse returns null, and its errors are dropped here.
    ERR_clear_error();
    return cert;
}

// What OpenSSL printed into the memory BIO, cut to kPartLimit, with its bare line feeds made
// CR LF like every other line of the text. The BIO is emptied.
std::string TakePart(BIO* bio, bool dropTrailingNewline = false) {
    char* data = nullptr;
    // The memory BIO's data is not NUL-terminated, so the returned length bounds the copy.
    const long n = BIO_get_mem_data(bio, &data);
    std::string raw(data != nullptr && n > 0 ? data : "",
                    data != nullptr && n > 0 ? std::min<std::size_t>(n, kPartLimit) : 0);
    (void)BIO_reset(bio);
    // After BIO_reset the BIO is empty for the next piece. The trailing line feed is dropped only
    // when the caller adds its own line ends.
    if (dropTrailingNewline && !raw.empty() && raw.back() == '\n') raw.pop_back();
    std::string out;
    out.reserve(raw.size() + raw.size() / 16);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // "a\nb" becomes "a\r\nb", while an existing "\r\n" is left as it is.
        if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) out += '\r';
        out += raw[i];
    }
    return out;
}

// OpenSSL's multi-line name layout with the values as UTF-8 (whatever string type holds them)
// instead of escapes for every byte above 0x7F; control characters stay escaped.
constexpr unsigned long kNameFlags =
    (XN_FLAG_MULTILINE & ~static_cast<unsigned long>(ASN1_STRFLGS_ESC_MSB)) |
    ASN1_STRFLGS_UTF8_CONVERT;

// The length of `bytes` cut to at most `limit` bytes without splitting a UTF-8 character.
std::size_t Utf8CutLength(const unsigned char* bytes, std::size_t length, std::size_t limit) {
    // bytes[limit] is the first byte left out. If it is a continuation byte, the character it
    // belongs to started earlier, so the cut moves back to that character's lead byte. For
    // example, with limit 63 and a three-byte character at 61-63, n stops at 61 and keeps bytes
    // 0-60.
    if (length <= limit) return length;
    std::size_t n = limit;
    while (n > 0 && (bytes[n] & 0xC0) == 0x80) --n;  // bytes[n] continues a character
    return n;
}

void AppendName(std::string& text, BIO* bio, const char* title, const X509_NAME* name) {
    if (name == nullptr) return;
    // Each name line is indented four spaces under its title.
    X509_NAME_print_ex(bio, name, 4, kNameFlags);
    text += title;
    text += TakePart(bio);
    text += "\r\n\r\n";
}

void AppendExtension(std::string& text, BIO* bio, X509_EXTENSION* ext) {
    const ASN1_OBJECT* object = X509_EXTENSION_get_object(ext);
    const int nid = OBJ_obj2nid(object);
    // An extension OpenSSL has no name for is shown as its dotted numeric OID; the final argument
    // 1 asks for numbers.
    const char* longName = nid != NID_undef ? OBJ_nid2ln(nid) : nullptr;
    if (longName != nullptr) {
        text += longName;
    } else {
        char dotted[128] = {};
        OBJ_obj2txt(dotted, sizeof dotted, object, 1);
        text += dotted;
    }
    text += "\r\n";
    // When OpenSSL has no printer for the extension, its partial output is discarded and the raw
    // content is printed instead.
    if (X509V3_EXT_print(bio, ext, 0, 0) <= 0) {
        (void)BIO_reset(bio);
        ASN1_STRING_print(bio, X509_EXTENSION_get_data(ext));
    }
    text += TakePart(bio, true);
    text += "\r\n\r\n";
}

}  // namespace

std::string CertText(const std::uint8_t* der, std::size_t length) {
    const auto cert = ParseDer(der, length);
    if (!cert) return {};
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) return {};
    BIO* b = bio.get();
    std::string text;

    AppendName(text, b, "Issuer :\r\n", X509_get_issuer_name(cert.get()));

    text += "Validity :\r\n    Not Before : ";
    ASN1_TIME_print(b, X509_get0_notBefore(cert.get()));
    text += TakePart(b);
    text += "\r\n    Not After : ";
    ASN1_TIME_print(b, X509_get0_notAfter(cert.get()));
    text += TakePart(b);
    text += "\r\n\r\n";

    AppendName(text, b, "Subject :\r\n", X509_get_subject_name(cert.get()));

    const X509_ALGOR* signatureAlgorithm = nullptr;
    X509_get0_signature(nullptr, &signatureAlgorithm, cert.get());
    if (signatureAlgorithm != nullptr) {
        const ASN1_OBJECT* object = nullptr;
        X509_ALGOR_get0(&object, nullptr, nullptr, signatureAlgorithm);
        if (object != nullptr && i2a_ASN1_OBJECT(b, object) > 0) {
            text += "Signature Algorithm :";
            text += TakePart(b);
            text += "\r\n\r\n";
        }
        (void)BIO_reset(b);
    }

    ASN1_OBJECT* keyAlgorithm = nullptr;
    X509_PUBKEY* publicKeyInfo = X509_get_X509_PUBKEY(cert.get());
    if (publicKeyInfo != nullptr &&
        X509_PUBKEY_get0_param(&keyAlgorithm, nullptr, nullptr, nullptr, publicKeyInfo) == 1 &&
        keyAlgorithm != nullptr && i2a_ASN1_OBJECT(b, keyAlgorithm) > 0) {
        text += "Subject Public Key Info :\r\n        Public Key Algorithm: ";
        text += TakePart(b);
        text += "\r\n";
    }
    (void)BIO_reset(b);

    if (EVP_PKEY* publicKey = X509_get0_pubkey(cert.get())) {
        // The key details are indented eight spaces, under the algorithm line.
        EVP_PKEY_print_public(b, publicKey, 8, nullptr);
        text += TakePart(b);
        text += "\r\n";
    }

    const int extensions = X509_get_ext_count(cert.get());
    for (int i = 0; i < extensions; ++i) {
        if (X509_EXTENSION* ext = X509_get_ext(cert.get(), i)) AppendExtension(text, b, ext);
    }
    ERR_clear_error();
    return text;
}

void CertToText(const std::uint8_t* der, std::size_t length, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) return;
    // The length of the text already held. A buffer filled to capacity with no terminator takes
    // nothing more.
    const std::size_t held = strnlen(out, capacity);
    if (held >= capacity) return;
    const std::string text = CertText(der, length);
    // With capacity 100, 40 bytes held and an 80-byte text, 59 bytes are appended and the
    // terminator lands at index 99.
    const std::size_t n = std::min(text.size(), capacity - 1 - held);
    std::memcpy(out + held, text.data(), n);
    out[held + n] = '\0';
}

bool CertCommonName(const std::uint8_t* der, std::size_t length, char out[kCommonNameCapacity]) {
    if (out == nullptr) return false;
    const auto cert = ParseDer(der, length);
    if (!cert) return false;
    const X509_NAME* subject = X509_get_subject_name(cert.get());
    if (subject == nullptr) return false;
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0) return false;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    if (value == nullptr) return false;
    // The name as UTF-8, the way the program shows it; a value that does not convert (a
    // UTF8String that is not UTF-8) is taken as it is.
    unsigned char* utf8 = nullptr;
    // Returns the converted length, or a negative value on failure, and allocates `utf8`, which is
    // freed at the end; freeing a null pointer does nothing.
    const int converted = ASN1_STRING_to_UTF8(&utf8, value);
    ERR_clear_error();
    const unsigned char* bytes = converted >= 0 ? utf8 : ASN1_STRING_get0_data(value);
    const std::size_t size = static_cast<std::size_t>(
        std::max(0, converted >= 0 ? converted : ASN1_STRING_length(value)));
    // One byte is kept for the terminator.
    const std::size_t n = Utf8CutLength(bytes, size, kCommonNameCapacity - 1);
    if (n > 0) std::memcpy(out, bytes, n);
    out[n] = '\0';
    OPENSSL_free(utf8);
    return true;
}

}  // namespace vexor
