#pragma once
// The openssl command-line program as an independent judge of what the library makes, and a
// source of keys and certificates the library did not make.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace testsupport {

struct CliResult {
    int exitCode = -1;
    std::string out;  // stdout and stderr
};

inline CliResult RunOpenssl(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", args);
    if (!p.waitForStarted(5000)) return {};
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll().toStdString()};
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A self-signed certificate and its unencrypted key, both PEM; `keyArg` as for -newkey.
struct PemPair {
    QByteArray cert;
    QByteArray key;
};
inline PemPair MakePemPair(const QTemporaryDir& dir, const QString& name, const QString& keyArg,
                           const QString& subject, const QStringList& extra = {}) {
    const QString cert = dir.filePath(name + ".crt"), key = dir.filePath(name + ".key");
    QStringList args = {"req",  "-x509", "-newkey", keyArg, "-nodes", "-keyout", key,
                        "-out", cert,    "-days",   "30",   "-subj",  subject};
    args += extra;
    if (RunOpenssl(args).exitCode != 0) return {};
    return {ReadFile(cert), ReadFile(key)};
}

}  // namespace testsupport
