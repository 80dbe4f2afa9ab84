// New P-256 keys and X.509 certificates made from a CertRequest, signed with SHA-256.
#pragma once

#include <cstdint>
#include <ctime>

#include "vexorlib.h"
#include "vexorlib/certs/openssl_types.h"

namespace vexor {

// A new key on prime256v1, its curve encoded by name. Nothing on failure.
EvpKeyPtr GenerateP256Key();

// An all-zero request serial becomes MCU ID bytes 8-11 followed by the low 32 bits of `now`,
// least significant byte first. A serial that is set is left alone.
void FillSerial(CertRequest& request, const std::uint8_t mcuId[20], std::time_t now);

// The certificate of `key` for `request`, valid from `now` for request.days days, signed by the
// key itself. Nothing when any part of it cannot be made; an extension text that does not build
// is left out.
X509Ptr MakeSelfSignedCert(EVP_PKEY* key, const CertRequest& request, std::time_t now);
// The same, issued and signed by the CA certificate and its key.
X509Ptr MakeCASignedCert(EVP_PKEY* key, const CertRequest& request, X509* caCert, EVP_PKEY* caKey,
                         std::time_t now);

}  // namespace vexor
