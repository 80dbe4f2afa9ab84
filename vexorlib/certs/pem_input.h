// Certificates and private keys handed in as PEM texts. An encrypted key is refused rather than
// asked for: nothing in the library may ever prompt.
#pragma once

#include <cstddef>

#include "vexorlib/certs/openssl_types.h"

namespace vexor {

// The first certificate of the text, or nothing (no text, no certificate, damaged).
X509Ptr ReadCertificatePem(const char* pem, int length);
// The first private key of the text, or nothing; an encrypted key gives nothing.
EvpKeyPtr ReadPrivateKeyPem(const char* pem, int length);

}  // namespace vexor
