/*
 * Reads and writes certificates and their keys in the device's credential and certificate blocks.
 * Changes are made on BlockEdit working copies of the session's block copies, through the
 * store_items functions. WriteBlocks then sends the credential block (host role only) before the
 * certificate block, takes the credential write back if the second write fails, and updates the
 * session copies only after both succeed. Getters instead read the certificate block fresh from
 * the device and render its items through the cert_text functions. BlockEdit, ScrubbedItems and
 * ReadBlockCopy zero their key-bearing bytes when destroyed, and the transfer buffer is cleared
 * after every read and write.
 */
#include "vexorlib/certs/cert_store.h"

#include <openssl/err.h>

#include <ctime>
#include <span>
#include <vector>

#include "vexorlib/blocks/settings_block.h"
#include "vexorlib/blocks/store_items.h"
#include "vexorlib/certs/cert_log.h"
#include "vexorlib/certs/cert_make.h"
#include "vexorlib/certs/cert_text.h"
#include "vexorlib/certs/pem_input.h"
#include "vexorlib/crypto/secure_zero.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

// The certificate block is written at 4/2/4 and read from area 4.
constexpr std::uint8_t kCertificateArea = 4;

// A working copy of one block; the session's copy changes only once the device took it.
class BlockEdit {
  public:
    // The session copy is cut to kBlockBufferSize and the rest of the buffer stays zero. A length
    // of 0 means the device has no such block, and AddStoreItem then starts a new one.
    BlockEdit(const char* magic, std::span<const std::uint8_t> copy, std::uint32_t length)
        : magic_(magic), bytes_(kBlockBufferSize, 0), length_(length) {
        std::copy_n(copy.begin(), std::min(copy.size(), bytes_.size()), bytes_.begin());
    }
    // Zeroes the whole buffer, including the bytes past length_ that may still hold an older,
    // longer block.
    ~BlockEdit() { SecureZero(bytes_.data(), bytes_.size()); }
    BlockEdit(const BlockEdit&) = delete;
    BlockEdit& operator=(const BlockEdit&) = delete;

    // AddStoreItem replaces an item with the same sub. A result of 0 (the block is too long or its
    // magic differs) leaves length_ as it was, and the caller abandons the whole operation.
    bool Add(std::uint8_t sub, std::span<const std::uint8_t> value) {
        const std::size_t n =
            AddStoreItem(magic_, sub, length_, bytes_.data(), value.data(), value.size());
        if (n == 0) return false;
        length_ = n;
        return true;
    }
    // Removing from a block the device does not have is nothing to do; a damaged block fails.
    bool Remove(std::uint8_t sub) {
        if (length_ == 0) return true;
        // Only type-11 items are removed, matching what Add stores.
        const std::size_t n = RemoveStoreItem(magic_, bytes_.data(), length_, kStoreItemType, sub);
        if (n == 0) return false;
        length_ = n;
        return true;
    }
    // Empty when the device had no block and nothing was added, which WriteBlocksKeepingTransfer
    // reads as nothing to write.
    std::span<const std::uint8_t> block() const { return {bytes_.data(), length_}; }

  private:
    const char* magic_;
    std::vector<std::uint8_t> bytes_;
    std::size_t length_;
};

BlockEdit CredentialEdit(const CWndMain& s) {
    return BlockEdit(kCredentialMagic, s.credentialCopy(), s.credentialLength());
}
BlockEdit CertificateEdit(const CWndMain& s) {
    return BlockEdit(kCertificateMagic, s.certificateCopy(), s.certificateLength());
}

// The session can store: identified, transport up, and the copies this role edits were read.
bool CanStore(const CWndMain& s, bool needsCredentials) {
    if (!s.ready() || !s.IsTransportUp()) return false;
    // The certificate copy is always edited; the credential copy is needed only when the host role
    // is being written.
    if (!s.certificateCopyRead() || (needsCredentials && !s.credentialCopyRead())) {
        qCDebug(lcCerts) << "block copy not read at identify; refusing to write a fresh block";
        return false;
    }
    return true;
}

// Writes the credential block (when given) and then the certificate block. When the second
// write fails the first is taken back, so that the device ends with both blocks or neither.
bool WriteBlocksKeepingTransfer(CWndMain& s, const BlockEdit* credentials,
                                const BlockEdit& certificates) {
    // An empty credential edit is skipped like a missing one; an empty certificate edit is skipped
    // the same way below.
    const bool writeCredentials = credentials != nullptr && !credentials->block().empty();
    if (writeCredentials && !s.AreaWrite({4, 2, kCredentialArea}, credentials->block())) {
        return false;
    }
    if (!certificates.block().empty() &&
        !s.AreaWrite({4, 2, kCertificateArea}, certificates.block())) {
        if (writeCredentials) {
            // The session copy still holds the old block here, because SetCredentialCopy has not
            // yet run.
            const auto old = s.credentialCopy().first(s.credentialLength());
            // If the device had no credential block before, or rewriting the old one fails, the
            // new credentials stay on the device, and the copy is made to match.
            if (old.empty() || !s.AreaWrite({4, 2, kCredentialArea}, old)) {
                s.SetCredentialCopy(credentials->block());  // what the device now holds
            }
        }
        return false;
    }
    // The copies change only after every requested write succeeded.
    if (writeCredentials) s.SetCredentialCopy(credentials->block());
    s.SetCertificateCopy(certificates.block());
    return true;
}

// Both blocks hold private keys: nothing of them stays behind in the transfer buffer.
bool WriteBlocks(CWndMain& s, const BlockEdit* credentials, const BlockEdit& certificates) {
    const bool written = WriteBlocksKeepingTransfer(s, credentials, certificates);
    // Cleared whether the writes succeeded or not.
    s.ClearTransferData();
    return written;
}

// The first call only sizes the encoding; the second fills the vector and moves `out` past it. The
// result is empty when the certificate cannot be encoded.
std::vector<std::uint8_t> Der(X509* cert) {
    const int n = i2d_X509(cert, nullptr);
    if (n <= 0) return {};
    std::vector<std::uint8_t> der(static_cast<std::size_t>(n));
    unsigned char* out = der.data();
    i2d_X509(cert, &out);
    return der;
}

// Holds the key items so their values are zeroed on every return path of StoreCertAndKey.
struct ScrubbedItems {
    std::vector<KeyItem> items;
    ~ScrubbedItems() {
        for (auto& item : items) SecureZero(item.value.data(), item.value.size());
    }
};

// The certificate block as the device holds it now; it may carry private keys, so neither this
// copy nor the transfer buffer keeps it longer than needed.
struct ReadBlockCopy {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kBlockBufferSize, 0);
    std::size_t length = 0;
    ~ReadBlockCopy() { SecureZero(bytes.data(), bytes.size()); }
};

bool ReadCertificateBlock(CWndMain& s, ReadBlockCopy& block) {
    // Returns the block length or a negative value. The transfer buffer is cleared before that
    // result is checked, so a failed read also leaves it empty.
    const int n = s.ReadBlock(kCertificateArea, block.bytes.data(), block.bytes.size());
    s.ClearTransferData();
    if (n < 0) return false;
    block.length = static_cast<std::size_t>(n);
    return true;
}

// The item's value (DER with its pad bytes), or empty.
std::vector<std::uint8_t> FindItem(const ReadBlockCopy& block, std::uint8_t sub) {
    // A buffer of the full block size, so no item is cut; it is then shrunk to the bytes copied, 0
    // when the item is absent.
    std::vector<std::uint8_t> value(kBlockBufferSize);
    value.resize(FindCertItem(block.bytes.data(), block.length, sub, value.data(), value.size()));
    return value;
}

}  // namespace

// Returns false for a null text buffer, a failed read or an absent item; the common name is
// optional.
bool GetCertificationText(CWndMain& session, std::uint8_t sub, char* text, char* commonName) {
    if (text == nullptr) return false;
    ReadBlockCopy block;
    if (!ReadCertificateBlock(session, block)) return false;
    const auto der = FindItem(block, sub);
    if (der.empty()) return false;
    CertToText(der.data(), der.size(), text);
    if (commonName != nullptr) CertCommonName(der.data(), der.size(), commonName);
    return true;
}

bool GetRootCertificationText(CWndMain& session, unsigned index, char* text) {
    // Index 3, for example, reads the item at sub kRootCertSubBase + 3.
    if (index >= static_cast<unsigned>(kRootCertCount)) return false;
    return GetCertificationText(session, static_cast<std::uint8_t>(kRootCertSubBase + index), text,
                                nullptr);
}

bool GetAllCertificationTexts(CWndMain& session, char* hostText, char* clientText,
                              char* clientCommonName, char* rootText) {
    ReadBlockCopy block;
    if (!ReadCertificateBlock(session, block)) return false;
    const struct {
        std::uint8_t sub;
        char* text;
        char* commonName;
    } wanted[] = {{kCertSub, hostText, nullptr},
                  {RoleSub(CertRole::Client, kCertSub), clientText, clientCommonName},
                  {kRootCertSubBase, rootText, nullptr}};
    for (const auto& w : wanted) {
        const auto der = FindItem(block, w.sub);
        // An item of zero or one byte is skipped as holding no certificate; the function still
        // returns true.
        if (der.size() <= 1) continue;
        if (w.text != nullptr) CertToText(der.data(), der.size(), w.text);
        if (w.commonName != nullptr) CertCommonName(der.data(), der.size(), w.commonName);
    }
    return true;
}

int MakeCertification(CWndMain& session, CertRole role, CertRequest* request, const char* caCertPem,
                      int caCertLength, const char* caKeyPem, int caKeyLength) {
    const int type = session.connectType();
    // A session that is not a ready USB or secure WebSocket session gets its connect type back
    // unchanged.
    if ((type != CONNECT_USB && type != CONNECT_WSS) || !session.ready()) return type;
    if (request == nullptr) return kMakeFailed;

    const std::time_t now = std::time(nullptr);
    // This changes the caller's request, so the serial used is visible to it afterwards.
    FillSerial(*request, session.mcuId().data(), now);

    // Both texts with positive lengths are needed; with only one of them given, the certificate is
    // self-signed.
    const bool signedByCa =
        caCertPem != nullptr && caCertLength > 0 && caKeyPem != nullptr && caKeyLength > 0;
    X509Ptr caCert;
    EvpKeyPtr caKey;
    if (signedByCa) {
        caCert = ReadCertificatePem(caCertPem, caCertLength);
        caKey = ReadPrivateKeyPem(caKeyPem, caKeyLength);
        if (!caCert || !caKey) return kMakeFailed;
        // A CA key that does not match its certificate would sign a certificate that cannot verify
        // against that CA.
        if (X509_check_private_key(caCert.get(), caKey.get()) != 1) {
            ERR_clear_error();
            qCDebug(lcCerts) << "the CA key does not belong to the CA certificate";
            return kMakeFailed;
        }
    }

    const EvpKeyPtr key = GenerateP256Key();
    if (!key) return kMakeFailed;
    const X509Ptr cert = signedByCa
                             ? MakeCASignedCert(key.get(), *request, caCert.get(), caKey.get(), now)
                             : MakeSelfSignedCert(key.get(), *request, now);
    if (!cert) return kMakeFailed;
    // Checks the new signature with the CA certificate's public key before anything is written.
    if (signedByCa && X509_verify(cert.get(), X509_get0_pubkey(caCert.get())) != 1) {
        ERR_clear_error();
        qCDebug(lcCerts) << "the new certificate does not verify against its CA";
        return kMakeFailed;
    }
    // The CA certificate is null for a self-signed certificate, so only a CA-signed one stores its
    // CA.
    return StoreCertAndKey(session, role, caCert.get(), key.get(), cert.get()) ? kMakeDone
                                                                               : kMakeFailed;
}

// The host role writes both blocks, and the client role only the certificate block. The
// certificate block receives the CA certificate, then the key items, then the certificate, and
// each Add replaces an item with the same sub.
bool StoreCertAndKey(CWndMain& session, CertRole role, X509* caCert, EVP_PKEY* key, X509* cert) {
    const bool host = role == CertRole::Host;
    if (cert == nullptr || !CanStore(session, host)) return false;
    auto keyItems = KeyItems(key, role);
    if (!keyItems) return false;
    // Moved into the scrubber before any later return, so the key values are always zeroed.
    ScrubbedItems items{std::move(*keyItems)};
    const auto certDer = Der(cert);
    if (certDer.empty()) return false;

    BlockEdit credentials = CredentialEdit(session);
    BlockEdit certificates = CertificateEdit(session);
    if (caCert != nullptr) {
        const auto caDer = Der(caCert);
        if (caDer.empty() || !certificates.Add(RoleSub(role, kCaCertSub), caDer)) return false;
    }
    for (const KeyItem& item : items.items) {
        // Host key items go into the credential block under their plain sub, and into the
        // certificate block as well.
        if (host && !credentials.Add(item.sub, item.value)) return false;
        if (!certificates.Add(item.sub, item.value)) return false;
    }
    if (!certificates.Add(RoleSub(role, kCertSub), certDer)) return false;
    return WriteBlocks(session, host ? &credentials : nullptr, certificates);
}

bool SetCertification(CWndMain& session, CertRole role, const char* certPem, int certLength,
                      const char* keyPem, int keyLength) {
    const X509Ptr cert = ReadCertificatePem(certPem, certLength);
    if (!cert) return false;
    const EvpKeyPtr key = ReadPrivateKeyPem(keyPem, keyLength);
    if (!key) return false;
    // Checked before storing so that a certificate is never saved with a key that is not its own.
    if (X509_check_private_key(cert.get(), key.get()) != 1) {
        ERR_clear_error();
        qCDebug(lcCerts) << "the key does not belong to the certificate";
        return false;
    }
    return StoreCertAndKey(session, role, nullptr, key.get(), cert.get());
}

bool SetRootCertification(CWndMain& session, const char* certPem, int certLength, int index) {
    if (index < 0 || index >= kRootCertCount) return false;
    const X509Ptr cert = ReadCertificatePem(certPem, certLength);
    // Root certificates touch only the certificate block, so the credential copy need not have
    // been read.
    if (!cert || !CanStore(session, false)) return false;
    const auto der = Der(cert.get());
    BlockEdit certificates = CertificateEdit(session);
    if (der.empty() ||
        !certificates.Add(static_cast<std::uint8_t>(kRootCertSubBase + index), der)) {
        return false;
    }
    return WriteBlocks(session, nullptr, certificates);
}

bool DeleteCertification(CWndMain& session, CertRole role) {
    const bool host = role == CertRole::Host;
    if (!CanStore(session, host)) return false;
    BlockEdit credentials = CredentialEdit(session);
    BlockEdit certificates = CertificateEdit(session);
    // The host's key may also sit in item 1, which only this library ever removes.
    const std::uint8_t keySubs[] = {kRsaKeySub, kEcCurveSub, kEcScalarSub, kKeySub};
    for (std::uint8_t sub : keySubs) {
        // kKeySub is removed only for the host; a client has no such item to remove.
        if (sub == kKeySub && !host) continue;
        // The credential block uses the plain sub; the certificate block uses the role's sub.
        if (host && !credentials.Remove(sub)) return false;
        if (!certificates.Remove(RoleSub(role, sub))) return false;
    }
    // The certificate and the CA certificate that issued it go as well; a failed removal stops
    // before anything is written.
    if (!certificates.Remove(RoleSub(role, kCertSub)) ||
        !certificates.Remove(RoleSub(role, kCaCertSub))) {
        return false;
    }
    return WriteBlocks(session, host ? &credentials : nullptr, certificates);
}

bool DeleteRootCertification(CWndMain& session, int index) {
    if (index < 0 || index >= kRootCertCount || !CanStore(session, false)) return false;
    BlockEdit certificates = CertificateEdit(session);
    // Only the certificate block is written back, as for storing a root certificate.
    if (!certificates.Remove(static_cast<std::uint8_t>(kRootCertSubBase + index))) return false;
    return WriteBlocks(session, nullptr, certificates);
}

}  // namespace vexor
