/*
 * Runs a peer program with its standard output and error merged into one channel. It reads lines
 * until one parses as a positive integer, which it takes as the port, and keeps every line it read
 * in output_ for failure messages.
 */
#include "tests/support/peer_process.h"

#include <signal.h>

#include <QDeadlineTimer>

namespace testsupport {

PeerProcess::PeerProcess(const QString& program, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
}

PeerProcess::~PeerProcess() {
    process_.kill();
    process_.waitForFinished(3000);
}

int PeerProcess::WaitForPort(int limitMs) {
    QDeadlineTimer deadline(limitMs);
    // The deadline is already counting here, so a slow start leaves the loop less time; a peer
    // that never starts gives 0.
    if (!process_.waitForStarted(limitMs)) return 0;
    while (!deadline.hasExpired()) {
        if (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            output_ += line + '\n';
            bool ok = false;
            const int port = line.toInt(&ok);
            // Lines that are not numbers are kept and skipped, and "0" or a negative number does
            // not count as a port.
            if (ok && port > 0) return port;
            continue;
        }
        if (process_.state() == QProcess::NotRunning) break;
        // Clamped to at least 1 ms, so each wait is bounded by what is left of the deadline.
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    // Keeps a last line printed without a newline, so Output still shows it.
    output_ += QString::fromUtf8(process_.readAll());
    return 0;
}

QString PeerProcess::Output() const { return output_; }

void PeerProcess::Signal(int signal) {
    if (process_.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(process_.processId()), signal);
}

QString PeersDir() { return QStringLiteral(VEXOR_SOURCE_DIR "/tests/peers"); }

}  // namespace testsupport
