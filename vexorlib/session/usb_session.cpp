// The session over a USB virtual COM port: the port list, open and close, the probe that tells
// firmware from bootloader, the port's removal and return, and the firmware through the
// bootloader.
#include <QLoggingCategory>
#include <QThread>
#include <array>

#include "platform/core/event_wait.h"
#include "platform/core/usb_serial_ports.h"
#include "vexorlib/session/wnd_main.h"

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace vexor {
namespace {

using platform::CheckSerialPort;
using platform::SerialOpenResult;

constexpr std::uint32_t kProbeIntervalMs = 100;
constexpr std::uint32_t kIdentifyDelayMs = 10;
// After the switch reply: the device needs a moment to drop off the bus, and its bootloader a
// moment to settle once the port is back.
constexpr std::uint32_t kSwitchSettleMs = 200;
constexpr std::uint32_t kReopenDelayMs = 1000;
constexpr int kBootloaderProbeTries = 21;
constexpr std::int32_t kBootloaderSwitchValue = 100;
constexpr std::uint32_t kLongWaitFactor = 20;

// Dispatches events for `ms` without waiting for anything.
void Pause(std::uint32_t ms) {
    platform::WaitWhile([] { return true; }, ms);
}

}  // namespace

void CWndMain::CreateSerialPort() {
    serial_ = std::make_unique<platform::SerialPort>();
    serial_->SetReadyReadHandler([this] { SendMessage(WM_SERIAL_EVENT); });
    // A hung-up line is often the first sign of an unplugged device; the path says for sure.
    serial_->SetLostHandler([this] { OnSerialPathRemoved(); });
    serialWatcher_ = std::make_unique<platform::SerialPathWatcher>();
    serialWatcher_->SetRemovedHandler([this] { OnSerialPathRemoved(); });
    serialWatcher_->SetArrivedHandler([this] { OnSerialPathArrived(); });
    bootloader_ = std::make_unique<usb::BootloaderUpgrade>(usb::BootloaderIo{
        [this](std::span<const std::uint8_t> bytes) -> std::size_t {
            return IsOpenedUSB() ? serial_->Write(bytes) : 0;
        },
        [this] { return connectType_ == CONNECT_USB && IsOpenedUSB(); },
        [](unsigned ms) { QThread::msleep(ms); },
        [this](int done) {
            if (callbacks_.progress) callbacks_.progress(done);
        },
    });
}

int CWndMain::ListUsbPorts() {
    comPorts_.clear();
    for (const auto& port : platform::ListUsbSerialPorts()) comPorts_.push_back(port.number);
    return static_cast<int>(comPorts_.size());
}

int CWndMain::UsbPort(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= comPorts_.size()) return -1;
    return comPorts_[static_cast<std::size_t>(index)];
}

int CWndMain::OpenUSB(int comNumber) {
    if (connectType_ != CONNECT_NONE) return connectType_;
    const std::string path = platform::UsbSerialPortPath(comNumber);
    switch (CheckSerialPort(path)) {
        case SerialOpenResult::kNotFound:
            return USBOPEN_NOT_FOUND;
        case SerialOpenResult::kInUse:
            return USBOPEN_IN_USE;
        case SerialOpenResult::kNoPermission:
            return USBOPEN_NO_PERMISSION;
        default:
            break;
    }
    if (serial_->Open(path) != SerialOpenResult::kOk) {
        serial_->Close();
        return USBOPEN_FAILED;
    }
    if (!serial_->ConfigureLine() || !serial_->SetControlLines()) {
        serial_->Close();
        return USBOPEN_FAILED;
    }
    comNumber_ = comNumber;
    comPortName_ = path;
    connectType_ = CONNECT_USB;
    assembler_.SetMode(FrameAssembler::Mode::Stream);
    serialWatcher_->Watch(path);
    SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_USB_READY);
    return 0;
}

void CWndMain::CloseUSB() {
    const bool wasUsb = connectType_ == CONNECT_USB;
    connectType_ = CONNECT_NONE;
    if (wasUsb || IsOpenedUSB()) CloseSerialPort(true);
}

void CWndMain::CloseSerialPort(bool forget) {
    probing_ = false;
    KillTimer(kTimerProbe);
    if (serial_) serial_->Close();
    // A request or a bootloader run waiting on this port will get no answer now.
    if (bootloader_ && bootloader_->running()) bootloader_->Abandon(LIBERR_TRANSFER);
    EndAllWaits(LIBERR_TIMEOUT);
    if (forget) {
        if (serialWatcher_) serialWatcher_->Stop();
        comPortName_.clear();
    }
}

int CWndMain::SendSerial(std::span<const std::uint8_t> bytes) {
    if (!IsOpenedUSB()) return 0;
    // A frame cut short by the write limit is no frame: nothing counts as sent.
    return serial_->Write(bytes) == bytes.size() ? static_cast<int>(bytes.size()) : 0;
}

// ---- probe ----

void CWndMain::SendProbe() {
    if (!probing_) {
        KillTimer(kTimerProbe);
        return;
    }
    const auto probe = probe_.NextProbe();
    if (!probe) {
        // Every probe went unanswered: give up without a word to the program.
        KillTimer(kTimerProbe);
        qCDebug(lcSession) << "no answer to" << probe_.probeCount() << "probes on"
                           << comPortName_.c_str();
        Disconnect();
        return;
    }
    Send(*probe);
}

void CWndMain::OnProbeBytes(std::span<const std::uint8_t> bytes) {
    switch (probe_.Feed(bytes)) {
        case usb::ProbeOutcome::kPending:  // stale bytes, or the start of the ready line
            return;
        case usb::ProbeOutcome::kFirmware:
            probing_ = false;
            KillTimer(kTimerProbe);
            bootloaderMode_ = false;
            SetTimer(kTimerIdentify, kIdentifyDelayMs);
            return;
        case usb::ProbeOutcome::kBootloader:
            probing_ = false;
            KillTimer(kTimerProbe);
            bootloaderMode_ = true;
            bootloaderLines_.Reset();
            ReportStatus(DEVSTAT_USB_BOOTLOADER);
            return;
        default:
            bootloaderMode_ = false;
            connectType_ = CONNECT_NONE;
            CloseSerialPort(true);
            ReportStatus(DEVSTAT_USB_BAD_PROBE);
            return;
    }
}

// ---- received bytes ----

void CWndMain::OnSerialEvent() {
    std::array<std::uint8_t, platform::SerialPort::kReadMax + 1> buffer{};
    while (IsOpenedUSB()) {
        const std::size_t n = serial_->Read(buffer.data(), platform::SerialPort::kReadMax);
        if (n == 0) return;
        const std::span<const std::uint8_t> bytes(buffer.data(), n);
        if (probing_) {
            OnProbeBytes(bytes);
            return;
        }
        if (bootloaderMode_) {
            bootloaderLines_.Feed(bytes, [this](std::string_view line) {
                bootloader_->HandleLine(line);
                bootloaderState_ = bootloader_->state();
            });
        } else {
            Receive(bytes);
        }
        // A full read may have left more behind.
        if (n != platform::SerialPort::kReadMax) return;
    }
}

// ---- removal and return ----

void CWndMain::OnSerialPathRemoved() {
    if (connectType_ != CONNECT_USB || !IsOpenedUSB()) return;
    if (CheckSerialPort(comPortName_) != SerialOpenResult::kNotFound) return;
    SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_USB_REMOVED);
}

void CWndMain::OnSerialPathArrived() {
    if (connectType_ != CONNECT_USB || comPortName_.empty()) return;
    if (CheckSerialPort(comPortName_) != SerialOpenResult::kOk) return;
    SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_USB_ARRIVED);
}

// ---- firmware through the bootloader ----

void CWndMain::OnBootloaderSwitch(const FrameView& reply) {
    if (reply.HasErrorFlag()) return EndWait(LIBERR_TRANSFER);  // the device stays as it is
    EndWait(0);
    // The device restarts into its bootloader: its port goes away and comes back.
    connectType_ = CONNECT_NONE;
    CloseSerialPort(false);
    if (serialWatcher_) serialWatcher_->Stop();
}

bool CWndMain::SwitchToBootloader() {
    if (connectType_ != CONNECT_USB || !IsOpenedUSB()) {
        lastError_ = LIBERR_SEND;
        return false;
    }
    const int number = comNumber_;
    const std::string path = comPortName_;
    const CommandKey key{5, 2, 3};
    if (!Request(key, BuildCommandInt(sequence_, key, kBootloaderSwitchValue))) return false;

    Pause(kSwitchSettleMs);
    if (!platform::WaitForSerialPort(path, portReturnLimitMs_)) {
        qCDebug(lcSession) << path.c_str() << "did not come back after the switch";
        lastError_ = LIBERR_TRANSFER;
        return false;
    }
    Pause(kReopenDelayMs);
    if (OpenUSB(number) != 0) {
        lastError_ = LIBERR_TRANSFER;
        return false;
    }
    for (int i = 0; i < kBootloaderProbeTries && !bootloaderMode_; ++i) Pause(kProbeIntervalMs);
    if (!bootloaderMode_) {
        lastError_ = LIBERR_TRANSFER;
        return false;
    }
    lastError_ = 0;
    return true;
}

bool CWndMain::RunBootloader(std::span<const std::uint8_t> firmware, int packageLength) {
    if (connectType_ != CONNECT_USB || !IsOpenedUSB() || !bootloaderMode_) {
        lastError_ = LIBERR_SEND;
        return false;
    }
    lastError_ = 0;
    bootloaderState_ = 0;
    bootloaderLines_.Reset();
    if (!bootloader_->Start(firmware, packageLength)) {
        lastError_ = LIBERR_SEND;
        return false;
    }
    if (!platform::WaitWhile([this] { return bootloader_->running(); },
                             kLongWaitFactor * timeLimitMs_)) {
        bootloader_->Abandon(LIBERR_TIMEOUT);
    }
    bootloaderState_ = bootloader_->state();
    lastError_ = bootloader_->lastError();
    return lastError_ == 0;
}

}  // namespace vexor
