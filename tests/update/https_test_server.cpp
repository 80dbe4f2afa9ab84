/*
 * Provides a local HTTPS server for tests by making certificates with the openssl command line and
 * serving files through a Python peer process. A CA is made once per test program on first use and
 * shared. Each server then makes its own key and a certificate signed by that CA, or by a fresh CA
 * in its own directory when foreignCa is set. The constructor puts the shared CA path in
 * MXBEACON_TEST_CA_FILE, and a count of live servers keeps it there until the last one is
 * destroyed. A failed step returns before the peer starts, which leaves the port at zero so
 * Started() reports false.
 */
#include "tests/update/https_test_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <mutex>

namespace mxbeacon::test {
namespace {

// The CA that the program trusts in tests, made once per test program.
struct TestCa {
    QTemporaryDir dir;
    bool ok = false;
    QString Cert() const { return dir.path() + "/ca.pem"; }
    QString Key() const { return dir.path() + "/ca.key"; }
};

bool MakeCa(const QString& cert, const QString& key) {
    return RunOpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", key, "-out", cert, "-subj", "/CN=mxBeacon test CA",
                       "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"});
}

const TestCa& TrustedCa() {
    static TestCa ca;
    static std::once_flag once;
    // call_once runs MakeCa on the first call only, even with concurrent callers; a failure stays
    // recorded in ok and is not retried.
    std::call_once(once, [] { ca.ok = MakeCa(ca.Cert(), ca.Key()); });
    return ca;
}

bool MakeServerCert(const QString& dir, const QString& caCert, const QString& caKey) {
    QFile ext(dir + "/ext.cnf");
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write(
        "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
        "extendedKeyUsage=serverAuth\n");
    ext.close();
    return RunOpenSsl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj",
                       "/CN=127.0.0.1"}) &&
           RunOpenSsl({"x509", "-req", "-in", dir + "/server.csr", "-CA", caCert, "-CAkey", caKey,
                       "-set_serial", "2", "-out", dir + "/server.pem", "-days", "2", "-extfile",
                       dir + "/ext.cnf"});
}

int g_servers = 0;  // the hook stays set while any server lives

}  // namespace

bool RunOpenSsl(const QStringList& arguments, QString* log) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    const bool ok =
        p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (log) *log = QString::fromUtf8(p.readAll());
    return ok;
}

HttpsTestServer::HttpsTestServer(bool foreignCa) {
    const TestCa& ca = TrustedCa();
    // Counted before the early return, so the destructor's decrement always has a matching
    // increment.
    ++g_servers;
    if (!ca.ok) return;
    // Even for a foreignCa server the variable names the shared CA, not the CA that signed this
    // server's certificate.
    qputenv("MXBEACON_TEST_CA_FILE", QFile::encodeName(ca.Cert()));
    QDir().mkpath(Root());
    QString caCert = ca.Cert();
    QString caKey = ca.Key();
    if (foreignCa) {
        caCert = dir_.path() + "/other-ca.pem";
        caKey = dir_.path() + "/other-ca.key";
        if (!MakeCa(caCert, caKey)) return;
    }
    if (!MakeServerCert(dir_.path(), caCert, caKey)) return;
    peer_ = std::make_unique<testsupport::PeerProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{testsupport::PeersDir() + "/https_update_server.py", Root(),
                    dir_.path() + "/server.pem", dir_.path() + "/server.key"});
    port_ = peer_->WaitForPort();
}

HttpsTestServer::~HttpsTestServer() {
    peer_.reset();
    if (--g_servers == 0) qunsetenv("MXBEACON_TEST_CA_FILE");
}

void HttpsTestServer::Put(const QString& path, const QByteArray& bytes) const {
    const QString full = Root() + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QByteArray HttpsTestServer::Requests() const {
    QFile f(Root() + "/.requests");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace mxbeacon::test
