/*
 * Finds and prepares the per-user download folder, removes earlier installer downloads from it,
 * and checks an installer's detached ECDSA signature. The signing key is one hex string shared by
 * InstallerSigningKey and ScopedInstallerKey, so while a test scope lives, every key lookup
 * returns the scope's value.
 */
#include "app/update/installer_files.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>

#ifndef MXBEACON_INSTALLER_SIGNING_KEY
#define MXBEACON_INSTALLER_SIGNING_KEY ""
#endif

namespace mxbeacon {
namespace {

// A function-local static: the build's key is copied in on first use, and ScopedInstallerKey can
// overwrite and restore it in place.
QByteArray& KeyHex() {
    static QByteArray hex = MXBEACON_INSTALLER_SIGNING_KEY;
    return hex;
}

// SubjectPublicKeyInfo of a P-256 key up to its 65-byte point.
constexpr unsigned char kP256SpkiPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                             0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                             0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};

}  // namespace

QString PrepareUpdateFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.cache";
    const QString folder = base + "/mxBeacon/update";
    if (!QDir().mkpath(folder)) return {};
    const QFileInfo info(folder);
    // mkpath also succeeds on a path that already exists, so the entry is checked here. A link,
    // something that is not a folder, or a folder that cannot be written gives an empty result.
    if (info.isSymLink() || !info.isDir() || !info.isWritable()) return {};
    // The mode is set on every call, not only on creation, so an existing folder with wider
    // permissions is narrowed to owner-only.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) return {};
    return folder;
}

int ClearProgramFolder(const QString& folder) {
    int removed = 0;
    QDirIterator it(folder, {QStringLiteral("mxBeacon_*")},
                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // Links are skipped even when they point at a regular file. A removal that fails is simply
        // not counted.
        if (file.isSymLink() || !file.isFile()) continue;
        if (QFile::remove(file.filePath())) ++removed;
    }
    return removed;
}

QByteArray InstallerSigningKey() {
    const QByteArray point = QByteArray::fromHex(KeyHex());
    // fromHex skips characters that are not hex digits, so both lengths are checked: 130 digits
    // must decode to exactly 65 bytes, starting with 0x04, the marker of an uncompressed point.
    if (KeyHex().size() != 130 || point.size() != 65 || point[0] != 0x04) return {};
    return point;
}

bool VerifyInstallerSignature(const QString& path, const QByteArray& signature,
                              const QByteArray& key) {
    if (key.size() != 65 || signature.isEmpty()) return false;
    // The fixed DER prefix followed by the point forms a structure that d2i_PUBKEY can parse. The
    // unique_ptr deleters free the key and the context on every return path.
    QByteArray spki(reinterpret_cast<const char*>(kP256SpkiPrefix), sizeof kP256SpkiPrefix);
    spki += key;
    const auto* p = reinterpret_cast<const unsigned char*>(spki.constData());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(d2i_PUBKEY(nullptr, &p, spki.size()),
                                                             EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The file is read 64 KiB at a time. A read error (n < 0) rejects the file rather than
    // verifying part of it, and n == 0 marks the end.
    QByteArray chunk(1 << 16, '\0');
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) break;
        if (EVP_DigestVerifyUpdate(ctx.get(), chunk.constData(), static_cast<size_t>(n)) != 1) {
            return false;
        }
    }
    // Only a return of 1 counts; 0 (a signature that does not match) and negative values
    // (malformed DER or other errors) give false.
    return EVP_DigestVerifyFinal(ctx.get(),
                                 reinterpret_cast<const unsigned char*>(signature.constData()),
                                 static_cast<size_t>(signature.size())) == 1;
}

// Keeps the current hex and installs the new one. The destructor puts the kept value back, so
// nested scopes unwind in reverse order.
ScopedInstallerKey::ScopedInstallerKey(const QByteArray& hex) : previous_(KeyHex()) {
    KeyHex() = hex;
}
ScopedInstallerKey::~ScopedInstallerKey() {
    KeyHex() = previous_;
}

}  // namespace mxbeacon
