/*
 * Reads certificate and key files into caller buffers of a given capacity and converts a DER
 * certificate to PEM in the same buffer. Also runs the file dialog of the certificate forms and
 * reads the configured CA pair from the [Certificate] section of the ini file.
 */
#include "settings/security/cert_files.h"

#include <QFile>
#include <QSslCertificate>
#include <cstring>

#include "platform/ui/file_dialog.h"
#include "shared/app_settings.h"
#include "shared/profile_file.h"

namespace mxbeacon {

int ReadFileToBuffer(const QString& path, char* buffer, std::size_t capacity) {
    QFile file(path);
    // An empty path, a file that fails to open, an empty file, one larger than the capacity and a
    // short read all give 0; nothing is written after the bytes read.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return 0;
    const qint64 size = file.size();
    if (size <= 0 || static_cast<quint64>(size) > capacity) return 0;
    const qint64 n = file.read(buffer, size);
    return n == size ? static_cast<int>(n) : 0;
}

int ReadCertificateFileAsPem(const QString& path, char* buffer, std::size_t capacity) {
    const int n = ReadFileToBuffer(path, buffer, capacity);
    if (n == 0) return 0;
    // The bytes are wrapped without a copy, and any occurrence of the PEM marker keeps the file as
    // it was read.
    const QByteArray bytes = QByteArray::fromRawData(buffer, n);
    if (bytes.contains("-----BEGIN")) return n;
    const QList<QSslCertificate> der = QSslCertificate::fromData(bytes, QSsl::Der);
    if (der.isEmpty() || der.front().isNull()) return 0;
    const QByteArray pem = der.front().toPem();
    // The PEM of the first DER certificate overwrites the buffer; when it does not fit, 0 comes
    // back and the buffer still holds the raw file.
    if (pem.isEmpty() || static_cast<std::size_t>(pem.size()) > capacity) return 0;
    std::memcpy(buffer, pem.constData(), static_cast<std::size_t>(pem.size()));
    return static_cast<int>(pem.size());
}

bool ChooseCertificateFile(QWidget* owner, const QString& filter, QString& path) {
    platform::FileDialogRequest request;
    request.filter = filter;
    request.title = QStringLiteral("Select File");
    const std::optional<QString> chosen = platform::RunFileDialog(owner, request);
    // A cancelled dialog or an empty choice leaves path unchanged.
    if (!chosen || chosen->isEmpty()) return false;
    path = *chosen;
    return true;
}

CaPairPaths ReadCaPairSetting() {
    const ProfileFile ini(GetIniFilePath());
    const QString section = QStringLiteral("Certificate");
    const int n = AppSettings::kTextUnits;
    return {ini.GetString(section, QStringLiteral("CA Certificate"), QString(), n),
            ini.GetString(section, QStringLiteral("CA Key"), QString(), n)};
}

}  // namespace mxbeacon
