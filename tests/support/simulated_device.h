#pragma once
// Joins a session to the device simulator's core in memory, as a transport would: frames the
// session sends reach the device, and the device's messages arrive from the event loop while the
// session waits.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <vector>

#include "tests/devsim/device.h"
#include "vexorlib/session/wnd_main.h"

namespace testsupport {

class SimulatedDevice {
public:
    // `mode` is how the transport delivers bytes: Messages (WebSocket) or Stream (serial).
    SimulatedDevice(vexor::CWndMain& session, vexor::FrameAssembler::Mode mode);
    ~SimulatedDevice();

    devsim::Device device;
    // Every frame the session sent, in order.
    std::vector<std::vector<std::uint8_t>> sent;
    std::size_t SentOfType(vexor::FrameType type, bool windowRequests) const;

private:
    void Deliver(std::vector<std::uint8_t> message);
    void ArmDelayTimer();

    vexor::CWndMain& session_;
    QObject context_;  // queued deliveries die with the link
    QTimer delay_;
};

}  // namespace testsupport
