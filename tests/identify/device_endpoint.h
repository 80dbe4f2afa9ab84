// The simulated device on a local TCP port, as the far end of tests/peers/ws_device_bridge.js:
// every message travels as a 4-byte big-endian length and its bytes.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>

#include "tests/devsim/identity_profile.h"

namespace testsupport {

class DeviceEndpoint {
  public:
    explicit DeviceEndpoint(devsim::IdentityProfile start) : profile(std::move(start)) {
        devsim::InstallIdentityHandlers(device, profile);
        device.send = [this](devsim::Bytes message) {
            if (socket_ == nullptr) return;
            ++messagesOut;
            const auto n = static_cast<std::uint32_t>(message.size());
            // One write per message: a head written apart would wait on the peer's delayed ACK.
            QByteArray out;
            out.reserve(static_cast<qsizetype>(4 + message.size()));
            out.append(static_cast<char>(n >> 24)).append(static_cast<char>(n >> 16));
            out.append(static_cast<char>(n >> 8)).append(static_cast<char>(n));
            out.append(reinterpret_cast<const char*>(message.data()),
                       static_cast<qsizetype>(message.size()));
            socket_->write(out);
        };
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            socket_ = server_.nextPendingConnection();
            socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            device.Reset();
            QObject::connect(socket_, &QTcpSocket::readyRead, [this] { OnBytes(); });
        });
    }
    int port() const { return server_.serverPort(); }

    devsim::IdentityProfile profile;
    devsim::Device device;
    std::size_t messagesOut = 0;  // messages the device sent

  private:
    void OnBytes() {
        buffer_ += socket_->readAll();
        while (buffer_.size() >= 4) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(buffer_.constData());
            const std::uint32_t n = std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                    std::uint32_t{p[2]} << 8 | p[3];
            if (static_cast<std::uint32_t>(buffer_.size()) < 4 + n) break;
            device.Receive(p + 4, n);
            buffer_.remove(0, static_cast<qsizetype>(4 + n));
        }
    }

    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    QByteArray buffer_;
};

}  // namespace testsupport
