/*
 * Wires a session's send hook to an in-memory devsim::Device. Each sent frame is recorded in sent
 * and fed to the device after its clock is advanced to the current tick. The device's replies go
 * back into the session through the event loop. A single-shot timer wakes the device at its next
 * due time, so delayed replies fire even while the session sends nothing.
 */
#include "tests/support/simulated_device.h"

#include "platform/core/tick_count.h"

namespace testsupport {

SimulatedDevice::SimulatedDevice(vexor::CWndMain& session, vexor::FrameAssembler::Mode mode)
    : session_(session) {
    device.send = [this](std::vector<std::uint8_t> message) { Deliver(std::move(message)); };
    device.AdvanceTo(platform::TickCount());
    delay_.setSingleShot(true);
    QObject::connect(&delay_, &QTimer::timeout, &context_, [this] {
        device.AdvanceTo(platform::TickCount());
        ArmDelayTimer();
    });
    session.SetSendHook(
        [this](std::span<const std::uint8_t> bytes) {
            sent.emplace_back(bytes.begin(), bytes.end());
            device.AdvanceTo(platform::TickCount());
            device.Receive(bytes.data(), bytes.size());
            ArmDelayTimer();
            return static_cast<int>(bytes.size());
        },
        mode);
    session.setConnectType(CONNECT_WS);
}

SimulatedDevice::~SimulatedDevice() {
    session_.SetSendHook(nullptr, vexor::FrameAssembler::Mode::Messages);
    session_.setConnectType(CONNECT_NONE);
}

void SimulatedDevice::Deliver(std::vector<std::uint8_t> message) {
    // A zero-delay timer runs the delivery on a later pass of the event loop, outside the
    // session's send hook.
    QTimer::singleShot(0, &context_, [this, m = std::move(message)] { session_.Receive(m); });
}

void SimulatedDevice::ArmDelayTimer() {
    if (const auto due = device.NextDue()) {
        const auto now = platform::TickCount();
        // A due time already past starts the timer at 0, so it fires on the next pass; no due time
        // leaves the timer as it was.
        delay_.start(*due > now ? static_cast<int>(*due - now) : 0);
    }
}

std::size_t SimulatedDevice::SentOfType(vexor::FrameType type, bool windowRequests) const {
    std::size_t n = 0;
    for (const auto& f : sent) {
        const vexor::FrameView view(f);
        // Data frames count only when their window-request flag matches windowRequests; other
        // types ignore the flag.
        if (view.type() == type && (type != vexor::FrameType::Data || view.IsWindowRequest() == windowRequests)) ++n;
    }
    return n;
}

}  // namespace testsupport
