// The probe and the bootloader run over a real serial line: a pty whose far end a thread plays
// as the device, written from the device's side (its own answer transform, guards and replies).
// The glue here is what the session does with the same pieces.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/event_wait.h"
#include "platform/core/serial_port.h"
#include "tests/serial/pty_pair.h"
#include "vexorlib.h"
#include "vexorlib/usb/bootloader_lines.h"
#include "vexorlib/usb/bootloader_upgrade.h"
#include "vexorlib/usb/usb_probe.h"

namespace {

using platform::SerialOpenResult;
using platform::SerialPort;
using testing_pty::PtyPair;
using vexor::usb::ProbeOutcome;

class FakeDevice {
  public:
    enum class Mode { kFirmware, kBootloader, kSilent };

    FakeDevice(PtyPair& pty, Mode mode, std::size_t imageLength, std::size_t dropAfter = 0)
        : pty_(pty), mode_(mode), imageLength_(imageLength), dropAfter_(dropAfter) {
        thread_ = std::thread([this] { Run(); });
    }
    ~FakeDevice() {
        stop_ = true;
        thread_.join();
    }

    int probes() const { return probes_; }
    bool jumped() const { return jumped_; }
    // Read once the thread has been stopped or after jumped().
    const std::vector<std::uint8_t>& image() const { return image_; }

  private:
    enum class Phase { kProbe, kCommand, kTestBlock, kImage };

    void Send(const std::string& s) {
        std::size_t done = 0;
        while (done < s.size() && !stop_) {
            done += pty_.Write(s.substr(done));
            if (done < s.size()) ::usleep(1000);
        }
    }

    void Run() {
        while (!stop_ && pty_.valid()) {
            pollfd p{pty_.master(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            in_ += pty_.ReadAvailable();
            while (Step()) {
            }
        }
    }

    // Handles what the buffer holds; false when it needs more bytes.
    bool Step() {
        if (phase_ == Phase::kTestBlock) {
            if (in_.size() < 512) return false;
            in_.erase(0, 512);
            Send("202 Test OK\r\n");
            phase_ = Phase::kCommand;
            return true;
        }
        if (phase_ == Phase::kImage) {
            const std::size_t take = std::min(in_.size(), imageLength_ - image_.size());
            image_.insert(image_.end(), in_.begin(), in_.begin() + static_cast<long>(take));
            in_.erase(0, take);
            if (dropAfter_ != 0 && image_.size() >= dropAfter_) {
                pty_.CloseMaster();  // unplugged in the middle of the image
                return false;
            }
            if (image_.size() < imageLength_) return false;
            Send("204 CRC OK\r\n");
            phase_ = Phase::kCommand;
            return true;
        }
        const std::size_t cr = in_.find('\r');
        if (cr == std::string::npos) return false;
        const std::string command = in_.substr(0, cr);
        in_.erase(0, cr + 1);
        if (phase_ == Phase::kProbe) return Probe(command);
        if (command == "tf 0") {
            Send("201 Send Firmware\r\n");
            phase_ = Phase::kTestBlock;
        } else if (command == "uf Kq7u" || command == "ef Zx3e" ||
                   command == "bf 400 MXBEACON UPGRADE") {
            Send("200 Command OK\r\n");
        } else if (command == "pf Wm9p") {
            Send("201 Send Firmware\r\n");
            phase_ = Phase::kImage;
        } else if (command == "jf 10") {
            jumped_ = true;
        } else {
            Send("301 Unknown command\r\n");
        }
        return true;
    }

    bool Probe(const std::string& command) {
        if (command.size() != 1) return true;
        ++probes_;
        const auto b = static_cast<std::uint8_t>(command[0]);
        if (mode_ == Mode::kFirmware) {
            Send(std::string(1, static_cast<char>((b ^ 0xA5) + 0x3C)));
        } else if (mode_ == Mode::kBootloader) {
            Send("1");  // the ready line in two pieces
            ::usleep(30000);
            Send("00 Ready\r\n");
            phase_ = Phase::kCommand;
        }
        return true;
    }

    PtyPair& pty_;
    Mode mode_;
    std::size_t imageLength_;
    std::size_t dropAfter_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> probes_{0};
    std::atomic<bool> jumped_{false};
    Phase phase_ = Phase::kProbe;
    std::string in_;
    std::vector<std::uint8_t> image_;
};

// The session's side: probe every 100 ms, then bootloader lines into the run.
struct Host {
    SerialPort port;
    vexor::usb::UsbProbe probe;
    vexor::usb::BootloaderLineReader lines;
    vexor::usb::BootloaderUpgrade upgrade{{
        [this](std::span<const std::uint8_t> b) { return port.Write(b); },
        [this] { return port.isOpen() && !lost; },
        [](unsigned ms) { ::usleep(ms * 1000); },
        [this](int done) { progress.push_back(done); },
    }};
    QTimer probeTimer;
    bool lost = false;
    std::vector<int> progress;

    explicit Host(const std::string& path) {
        // As the session does on removal: a run still waiting cannot be answered any more.
        port.SetLostHandler([this] {
            lost = true;
            upgrade.Abandon(LIBERR_TRANSFER);
        });
        port.SetReadyReadHandler([this] { OnReadable(); });
        if (port.Open(path) != SerialOpenResult::kOk || !port.ConfigureLine() ||
            !port.SetControlLines()) {
            ADD_FAILURE() << "cannot open " << path;
            return;
        }
        QObject::connect(&probeTimer, &QTimer::timeout, [this] {
            const auto bytes = probe.NextProbe();
            if (bytes) {
                port.Write(*bytes);
            } else {
                probeTimer.stop();
            }
        });
        probe.Start();
        probeTimer.start(100);
    }

    void OnReadable() {
        std::uint8_t buf[4096];
        for (;;) {
            const std::size_t n = port.Read(buf, SerialPort::kReadMax);
            if (n == 0) return;
            if (probe.probing()) {
                if (probe.Feed({buf, n}) != ProbeOutcome::kPending) probeTimer.stop();
            } else {
                lines.Feed({buf, n}, [this](std::string_view l) { upgrade.HandleLine(l); });
            }
            if (n != SerialPort::kReadMax) return;
        }
    }

    bool WaitForProbe() {
        return platform::WaitWhile([this] { return probe.outcome() == ProbeOutcome::kPending; },
                                   3000);
    }
};

// Waits for something the device thread does: a ticking timer wakes the sleeping dispatcher.
bool WaitForDevice(const std::function<bool()>& done, std::uint32_t limitMs) {
    QTimer tick;
    tick.start(5);
    return platform::WaitWhile([&] { return !done(); }, limitMs);
}

std::vector<std::uint8_t> Firmware(std::size_t n) {
    std::vector<std::uint8_t> f(n);
    for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
    return f;
}

TEST(UsbOverPty, FirmwareAnswersTheProbe) {
    PtyPair pty;
    FakeDevice device(pty, FakeDevice::Mode::kFirmware, 0);
    Host host(pty.slavePath());
    ASSERT_TRUE(host.WaitForProbe());
    EXPECT_EQ(host.probe.outcome(), ProbeOutcome::kFirmware);
    EXPECT_GE(device.probes(), 1);
}

TEST(UsbOverPty, SilentDeviceGetsTwentyOneProbes) {
    PtyPair pty;
    FakeDevice device(pty, FakeDevice::Mode::kSilent, 0);
    Host host(pty.slavePath());
    ASSERT_TRUE(host.WaitForProbe());
    EXPECT_EQ(host.probe.outcome(), ProbeOutcome::kNoAnswer);
    WaitForDevice([&] { return device.probes() >= 21; }, 500);
    EXPECT_EQ(device.probes(), 21);
}

TEST(UsbOverPty, BootloaderTakesTheImage) {
    PtyPair pty;
    const auto firmware = Firmware(10000);
    FakeDevice device(pty, FakeDevice::Mode::kBootloader, firmware.size());
    Host host(pty.slavePath());
    ASSERT_TRUE(host.WaitForProbe());
    ASSERT_EQ(host.probe.outcome(), ProbeOutcome::kBootloader);

    ASSERT_TRUE(host.upgrade.Start(firmware, 2048));
    EXPECT_TRUE(platform::WaitWhile([&] { return host.upgrade.running(); }, 10000));
    EXPECT_EQ(host.upgrade.lastError(), 0);
    EXPECT_TRUE(WaitForDevice([&] { return device.jumped(); }, 2000));
    EXPECT_EQ(device.image(), firmware);
    EXPECT_EQ(host.progress, (std::vector<int>{2048 + 4096, 2048 + 8192, 2048 + 10000}));
}

// Unplugged while the image is on its way: either its writes fail, or (when the line had
// already taken it all) the wait for the checksum ends at once.
TEST(UsbOverPty, PortGoneInTheMiddleOfTheImage) {
    for (const std::size_t length : {std::size_t{20000}, std::size_t{400000}}) {
        PtyPair pty;
        const auto firmware = Firmware(length);
        FakeDevice device(pty, FakeDevice::Mode::kBootloader, firmware.size(), 5000);
        Host host(pty.slavePath());
        ASSERT_TRUE(host.WaitForProbe());
        ASSERT_EQ(host.probe.outcome(), ProbeOutcome::kBootloader);
        ASSERT_TRUE(host.upgrade.Start(firmware, 0));
        EXPECT_TRUE(platform::WaitWhile([&] { return host.upgrade.running(); }, 5000)) << length;
        // How much was written before the loss was seen depends on scheduling; the run must
        // fail either way.
        EXPECT_EQ(host.upgrade.lastError(), LIBERR_TRANSFER) << length;
    }
}

}  // namespace
