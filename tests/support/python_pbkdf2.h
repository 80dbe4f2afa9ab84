#pragma once
// PBKDF2-HMAC-SHA1 with 4096 rounds and 32 bytes, as Debian's Python computes it with hashlib:
// the independent judge of every password key and digest the program derives.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <string>

namespace testsupport {

// The key in lower-case hex; empty when Python could not run.
inline std::string PythonPbkdf2(const QString& password, const QByteArray& salt) {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import hashlib,sys; print(hashlib.pbkdf2_hmac('sha1', sys.argv[1].encode(), "
             "bytes.fromhex(sys.argv[2]), 4096, 32).hex())",
             password, QString::fromLatin1(salt.toHex())});
    if (!p.waitForFinished(10000)) return {};
    return p.readAllStandardOutput().trimmed().toStdString();
}

}  // namespace testsupport
