#pragma once
// A test peer in its own process (a Python server, openssl s_server, the device simulator): it
// is started with its arguments, prints its port on its first line, and is killed at the end.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class PeerProcess {
public:
    PeerProcess(const QString& program, const QStringList& arguments);
    ~PeerProcess();

    // The port from the peer's first output line; 0 when it did not start within the limit.
    int WaitForPort(int limitMs = 10000);
    QString Output() const;  // what it printed so far, for failure messages
    void Signal(int signal);  // e.g. a simulator's SIGUSR1 and SIGUSR2

private:
    QProcess process_;
    QString output_;
};

// The folder of tests/peers in the source tree.
QString PeersDir();

}  // namespace testsupport
