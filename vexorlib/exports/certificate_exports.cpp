/*
 * Exports reading, making, storing and deleting certificates for the host, client and root slots.
 * Each is a thin wrapper that looks up the current session and forwards to the cert_store
 * functions with a CertRole or a slot index. Readers, setters and deleters answer 1 or 0.
 * MakeHostCertification and MakeClientCertification instead return the forwarded int, and
 * CONNECT_NONE when there is no session.
 */
#include "vexorlib.h"
#include "vexorlib/certs/cert_store.h"
#include "vexorlib/session/session_access.h"
#include "vexorlib/session/wnd_main.h"

using vexor::CertRole;

extern "C" {

VEXORLIB_API uint8_t GetHostCertification(char* out) {
    auto* s = vexor::Session();
    // The host slot has no common-name output, so nullptr is passed for it.
    return s != nullptr && vexor::GetCertificationText(*s, vexor::kCertSub, out, nullptr) ? 1 : 0;
}

VEXORLIB_API uint8_t GetClientCertification(char* out, char* commonName) {
    auto* s = vexor::Session();
    // The client's sub is derived from the shared kCertSub through RoleSub.
    const auto sub = vexor::RoleSub(CertRole::Client, vexor::kCertSub);
    return s != nullptr && vexor::GetCertificationText(*s, sub, out, commonName) ? 1 : 0;
}

VEXORLIB_API uint8_t GetRootCertification(char* out, unsigned index) {
    // An index out of range gives 0 even when no session exists.
    if (index >= static_cast<unsigned>(vexor::kRootCertCount)) return 0;  // before any read
    auto* s = vexor::Session();
    return s != nullptr && vexor::GetRootCertificationText(*s, index, out) ? 1 : 0;
}

VEXORLIB_API uint8_t GetCertification(char* hostText, char* clientText, char* clientCommonName,
                                      char* rootText) {
    auto* s = vexor::Session();
    // All four texts come from one call, whose single result decides between 1 and 0.
    return s != nullptr && vexor::GetAllCertificationTexts(*s, hostText, clientText,
                                                           clientCommonName, rootText)
               ? 1
               : 0;
}

VEXORLIB_API int MakeHostCertification(CertRequest* request, const char* caCertPem,
                                       int caCertLength, const char* caKeyPem, int caKeyLength) {
    auto* s = vexor::Session();
    if (s == nullptr) return CONNECT_NONE;
    return vexor::MakeCertification(*s, CertRole::Host, request, caCertPem, caCertLength, caKeyPem,
                                    caKeyLength);
}

VEXORLIB_API int MakeClientCertification(CertRequest* request, const char* caCertPem,
                                         int caCertLength, const char* caKeyPem, int caKeyLength) {
    auto* s = vexor::Session();
    if (s == nullptr) return CONNECT_NONE;
    return vexor::MakeCertification(*s, CertRole::Client, request, caCertPem, caCertLength,
                                    caKeyPem, caKeyLength);
}

VEXORLIB_API uint8_t SetHostCertification(const char* certPem, int certLength, const char* keyPem,
                                          int keyLength) {
    auto* s = vexor::Session();
    // Lengths are passed on as given; any check on them is left to SetCertification.
    return s != nullptr && vexor::SetCertification(*s, CertRole::Host, certPem, certLength, keyPem,
                                                   keyLength)
               ? 1
               : 0;
}

VEXORLIB_API uint8_t SetClientCertification(const char* certPem, int certLength, const char* keyPem,
                                            int keyLength) {
    auto* s = vexor::Session();
    return s != nullptr && vexor::SetCertification(*s, CertRole::Client, certPem, certLength,
                                                   keyPem, keyLength)
               ? 1
               : 0;
}

VEXORLIB_API int DeleteHostCertification(void) {
    auto* s = vexor::Session();
    // Declared int, yet only 0 or 1 is returned.
    return s != nullptr && vexor::DeleteCertification(*s, CertRole::Host) ? 1 : 0;
}

VEXORLIB_API int DeleteClientCertification(void) {
    auto* s = vexor::Session();
    return s != nullptr && vexor::DeleteCertification(*s, CertRole::Client) ? 1 : 0;
}

VEXORLIB_API uint8_t SetRootCertification(const char* certPem, int certLength, int index) {
    auto* s = vexor::Session();
    // Unlike the root read, the index gets no range check here and goes to
    // vexor::SetRootCertification as given.
    return s != nullptr && vexor::SetRootCertification(*s, certPem, certLength, index) ? 1 : 0;
}

VEXORLIB_API int DeleteRootCertification(int index) {
    auto* s = vexor::Session();
    // The index likewise goes unchecked to DeleteRootCertification.
    return s != nullptr && vexor::DeleteRootCertification(*s, index) ? 1 : 0;
}

}  // extern "C"
