// The device's certificate store: host and client certificates with their keys and up to eight
// root certificates, kept as store items in the credential and certificate blocks.
//
// Store and delete operations edit the session's block copies and write them back whole; a copy
// is only replaced once the device took the new block, and an operation on a block whose copy
// identify could not read is refused, so that a fresh block never wipes what the device holds.
#pragma once

#include <cstdint>

#include "vexorlib.h"
#include "vexorlib/certs/key_items.h"
#include "vexorlib/certs/openssl_types.h"

namespace vexor {

class CWndMain;

// Results of MakeCertification besides the connect type of a session that cannot make one.
inline constexpr int kMakeDone = 0;
inline constexpr int kMakeFailed = 1;

// Getters read the certificate block fresh. `text` buffers hold kCertTextCapacity bytes and are
// appended to; `commonName` holds kCommonNameCapacity. True when the block was read and the item
// is there.
bool GetCertificationText(CWndMain& session, std::uint8_t sub, char* text, char* commonName);
// Root certificate 0 to 7; any other index fails without a device read.
bool GetRootCertificationText(CWndMain& session, unsigned index, char* text);
// One read, then the host, client (with its common name) and root 0 texts of the items present;
// null buffers are skipped. True when the block was read.
bool GetAllCertificationTexts(CWndMain& session, char* hostText, char* clientText,
                              char* clientCommonName, char* rootText);

// A new P-256 key and certificate, self-signed or (both CA texts given) signed by the CA.
// kMakeDone, kMakeFailed, or the connect type when the session is not an identified USB or
// secure WebSocket session. An all-zero request serial is filled in.
int MakeCertification(CWndMain& session, CertRole role, CertRequest* request, const char* caCertPem,
                      int caCertLength, const char* caKeyPem, int caKeyLength);

// Stores the certificate with its key (and the CA certificate that issued it, when given).
bool StoreCertAndKey(CWndMain& session, CertRole role, X509* caCert, EVP_PKEY* key, X509* cert);
// Stores a PEM certificate and the PEM private key that belongs to it.
bool SetCertification(CWndMain& session, CertRole role, const char* certPem, int certLength,
                      const char* keyPem, int keyLength);
bool SetRootCertification(CWndMain& session, const char* certPem, int certLength, int index);

bool DeleteCertification(CWndMain& session, CertRole role);
bool DeleteRootCertification(CWndMain& session, int index);

}  // namespace vexor
