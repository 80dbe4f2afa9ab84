/*
 * Parses the first certificate or private key of a PEM text held in memory, through a read-only
 * memory BIO, with a pass-phrase callback that refuses, so an encrypted key yields null.
 */
#include "vexorlib/certs/pem_input.h"

#include <openssl/err.h>
#include <openssl/pem.h>

namespace vexor {
namespace {

// OpenSSL's own default would prompt on the terminal for an encrypted key's pass phrase.
int RefusePassword(char*, int, int, void*) {
    // A negative result tells OpenSSL that no pass phrase is available, so the read fails.
    return -1;
}

BioPtr OpenText(const char* pem, int length) {
    if (pem == nullptr || length <= 0) return nullptr;
    return BioPtr(BIO_new_mem_buf(pem, length));
}

}  // namespace

X509Ptr ReadCertificatePem(const char* pem, int length) {
    auto bio = OpenText(pem, length);
    if (!bio) return nullptr;
    X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, RefusePassword, nullptr));
    // Drops the errors a failed parse leaves queued.
    ERR_clear_error();
    return cert;
}

EvpKeyPtr ReadPrivateKeyPem(const char* pem, int length) {
    auto bio = OpenText(pem, length);
    if (!bio) return nullptr;
    EvpKeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, RefusePassword, nullptr));
    ERR_clear_error();
    return key;
}

}  // namespace vexor
