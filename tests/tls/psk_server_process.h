// `openssl s_server` in PSK mode as an independent TLS peer: started on 127.0.0.1 with a port it
// picks itself, its standard input and output at hand, and killed when the object goes.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexor::test {

class PskServerProcess {
  public:
    struct Options {
        std::vector<uint8_t> key;
        std::optional<std::string> hint;  // none: the server sends no identity hint
        std::string cipher = "PSK-AES128-CBC-SHA:PSK-AES256-CBC-SHA";
    };

    PskServerProcess() = default;
    PskServerProcess(const PskServerProcess&) = delete;
    PskServerProcess& operator=(const PskServerProcess&) = delete;
    ~PskServerProcess();

    // Starts the server and waits (bounded) until it listens. False with a reason in Error().
    bool Start(const Options& options);
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }

    void WriteInput(const QByteArray& data);
    // Everything the server has printed so far (its report lines and the client's plaintext).
    const QByteArray& Output();
    // Waits until Output() contains `text`, at most `limitMs`.
    bool WaitForOutput(const QByteArray& text, int limitMs);

  private:
    QProcess process_;
    QByteArray output_;
    uint16_t port_ = 0;
    std::string error_;
};

}  // namespace vexor::test
