#pragma once
// A local HTTPS server for the update tests: tests/peers/https_update_server.py on 127.0.0.1,
// with a CA and a server certificate (SAN 127.0.0.1) made for the run with the openssl command
// line. The CA is trusted through the program's test hook while the object lives. A server
// made with `foreignCa` presents a certificate from another CA.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "tests/support/peer_process.h"

namespace mxbeacon::test {

class HttpsTestServer {
  public:
    explicit HttpsTestServer(bool foreignCa = false);
    ~HttpsTestServer();

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString Url(const QString& path) const { return "https://" + Host() + path; }
    QString Root() const { return dir_.path() + QStringLiteral("/root"); }
    // Writes a file under the served root ("/pkg.vxk").
    void Put(const QString& path, const QByteArray& bytes) const;
    // "PATH USER-AGENT" lines of the requests so far.
    QByteArray Requests() const;

  private:
    QTemporaryDir dir_;
    std::unique_ptr<testsupport::PeerProcess> peer_;
    int port_ = 0;
};

// Runs the openssl command line; false (with its output in `log`) when it fails.
bool RunOpenSsl(const QStringList& arguments, QString* log = nullptr);

}  // namespace mxbeacon::test
