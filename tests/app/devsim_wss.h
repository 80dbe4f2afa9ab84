#pragma once
// The vexor-devsim program serving secure WebSocket on 127.0.0.1, as a device on the network.

#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <string>

namespace mxbeacon::test {

class DevsimWss {
  public:
    DevsimWss() = default;
    DevsimWss(const DevsimWss&) = delete;
    DevsimWss& operator=(const DevsimWss&) = delete;
    ~DevsimWss() { Stop(); }

    // Starts it with `args` after --serve wss; the port once it has printed it, else 0.
    int Start(const QStringList& args) {
        process_.start(QStringLiteral(VEXOR_DEVSIM_PATH), QStringList{"--serve", "wss"} + args);
        if (!process_.waitForStarted(5000)) return 0;
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(5000)) return 0;
        }
        port_ = process_.readLine().trimmed().toInt();
        return port_;
    }
    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(1000);
    }
    int port() const { return port_; }
    qint64 ProcessId() const { return process_.processId(); }
    std::string Log() { return process_.readAllStandardError().toStdString(); }

  private:
    QProcess process_;
    int port_ = 0;
};

// A loopback port on which nobody listens.
inline int ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

}  // namespace mxbeacon::test
