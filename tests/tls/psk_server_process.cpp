/*
 * Runs openssl s_server as a child process in PSK mode and reads what it prints. Start builds the
 * argument list from Options, launches the program and polls the gathered standard output until
 * the listen line gives the port. Output() appends whatever stdout now holds to output_, so each
 * read sees all the text printed so far. WaitForOutput polls that buffer in 20 ms steps until the
 * text shows, the limit passes or the process ends. Port() is only meaningful after Start returns
 * true, and the destructor kills a server that is still running.
 */
#include "tests/tls/psk_server_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vexor::test {

// A server still running is killed and reaped, waiting at most three seconds so teardown cannot
// hang.
PskServerProcess::~PskServerProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool PskServerProcess::Start(const Options& options) {
    const QString program = QStandardPaths::findExecutable("openssl");
    if (program.isEmpty()) {
        error_ = "no openssl program on PATH";
        return false;
    }
    // Port 0 lets the system pick a free port, reported back in the ACCEPT line; -naccept 1 ends
    // the server after one connection; the key goes in as hex, so the bytes {0x0A, 0x0B} become
    // "0a0b".
    QStringList arguments = {"s_server",
                             "-accept",
                             "127.0.0.1:0",
                             "-naccept",
                             "1",
                             "-nocert",
                             "-tls1_2",
                             "-cipher",
                             QString::fromStdString(options.cipher),
                             "-psk",
                             QByteArray(reinterpret_cast<const char*>(options.key.data()),
                                        static_cast<qsizetype>(options.key.size()))
                                 .toHex()};
    // Left out when Options.hint holds no value, so the server sends no hint at all.
    if (options.hint) arguments << "-psk_hint" << QString::fromStdString(*options.hint);

    // Separate channels keep stderr out of Output(), so the port pattern and WaitForOutput see
    // only stdout, and stderr stays available for the error text.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(program, arguments);
    if (!process_.waitForStarted(5000)) {
        error_ = "s_server did not start";
        return false;
    }
    // It reports "ACCEPT 127.0.0.1:<port>" once it listens.
    static const QRegularExpression accept(R"(ACCEPT 127\.0\.0\.1:(\d+))");
    QElapsedTimer timer;
    timer.start();
    // All stdout gathered so far is matched again on each pass, so an ACCEPT line that arrives
    // split over two reads is still found.
    while (timer.elapsed() < 5000) {
        const auto match = accept.match(QString::fromLatin1(Output()));
        if (match.hasMatch()) {
            port_ = static_cast<uint16_t>(match.captured(1).toUInt());
            return true;
        }
        // A server that has already exited cannot start listening, so the loop stops instead of
        // spending the rest of the five seconds.
        if (process_.state() == QProcess::NotRunning) break;
        process_.waitForReadyRead(50);
    }
    error_ = "s_server did not listen: " + process_.readAllStandardError().toStdString();
    return false;
}

void PskServerProcess::WriteInput(const QByteArray& data) {
    process_.write(data);
    // Blocks for up to two seconds so the bytes reach the server's stdin before the caller waits
    // for its reaction.
    process_.waitForBytesWritten(2000);
}

const QByteArray& PskServerProcess::Output() {
    output_ += process_.readAllStandardOutput();
    return output_;
}

bool PskServerProcess::WaitForOutput(const QByteArray& text, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!Output().contains(text)) {
        // Checked once more after the limit or exit, because the last read may have brought the
        // text in.
        if (timer.elapsed() >= limitMs || process_.state() == QProcess::NotRunning) {
            return Output().contains(text);
        }
        process_.waitForReadyRead(20);
    }
    return true;
}

}  // namespace vexor::test
