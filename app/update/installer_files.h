#pragma once
// The program's installer on disk: the folder it is downloaded to, the clean-up of earlier
// downloads, and the check of its detached signature against the key given at configure time.

#include <QByteArray>
#include <QString>

namespace mxbeacon {

// $XDG_CACHE_HOME/mxBeacon/update (~/.cache/mxBeacon/update), created with mode 0700 when
// missing. Empty when it cannot be made or is not a folder of ours.
QString PrepareUpdateFolder();

// Deletes the earlier downloads in `folder`: regular files named "mxBeacon_*". Links, folders
// and other files stay. Returns how many went.
int ClearProgramFolder(const QString& folder);

// The installer signing key (an uncompressed P-256 point, 65 bytes) from
// -DMXBEACON_INSTALLER_SIGNING_KEY; empty when the build has none or it is malformed.
QByteArray InstallerSigningKey();

// True when `signature` (DER ECDSA) is valid for the SHA-256 of the file's content under `key`.
// The file is read in pieces, never whole.
bool VerifyInstallerSignature(const QString& path, const QByteArray& signature,
                              const QByteArray& key);

// Tests: another installer key (130 hexadecimal digits, or empty for none) while it lives.
class ScopedInstallerKey {
  public:
    explicit ScopedInstallerKey(const QByteArray& hex);
    ~ScopedInstallerKey();
    ScopedInstallerKey(const ScopedInstallerKey&) = delete;
    ScopedInstallerKey& operator=(const ScopedInstallerKey&) = delete;

  private:
    QByteArray previous_;
};

}  // namespace mxbeacon
