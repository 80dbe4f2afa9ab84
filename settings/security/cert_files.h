#pragma once
// Files of the certificate commands: bounded reads, the open-file dialogs of the certificate
// forms, and the configured CA pair that signs host certificates.

#include <QString>
#include <QWidget>
#include <cstddef>

namespace mxbeacon {

// Certificate and key files are read into buffers of this size.
inline constexpr std::size_t kCertFileCapacity = 262144;

// The whole file when it opens and fits `capacity`; otherwise 0.
int ReadFileToBuffer(const QString& path, char* buffer, std::size_t capacity);

// A certificate file as PEM text: a PEM file as it is, a DER file converted (the library reads
// PEM only). 0 when the file cannot be read, is no certificate, or does not fit.
int ReadCertificateFileAsPem(const QString& path, char* buffer, std::size_t capacity);

// Runs the open-file dialog of a certificate form with `filter`; true with `path` set when the
// user chose a file.
bool ChooseCertificateFile(QWidget* owner, const QString& filter, QString& path);

inline const QString kPemCertFilter = QStringLiteral("file(*.pem)|*.pem||");
inline const QString kPemKeyFilter = QStringLiteral("pem file(*.pem)|*.pem||");
inline const QString kRootCertFilter =
    QStringLiteral("file(*.pem,*.der,*.crt) | *.pem;*.der;*.crt||");

// The PEM certificate and key files of the CA that signs host certificates, from the .ini
// file's [Certificate] section ("CA Certificate", "CA Key"); empty by default (self-signed).
struct CaPairPaths {
    QString certificate;
    QString key;
};
CaPairPaths ReadCaPairSetting();

}  // namespace mxbeacon
