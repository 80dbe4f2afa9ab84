// The session over a USB port: a pty behind a link named by the test hook, whose far end the
// test serves on its own thread, with the simulator's serial side or a scripted device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/core/event_wait.h"
#include "platform/core/tick_count.h"
#include "platform/core/usb_serial_ports.h"
#include "tests/devsim/serial_line.h"
#include "tests/support/usb_test_ports.h"
#include "tests/usb/firmware_section.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kPortNumber = 7;

// The session reports through these free functions into globals. SetUp clears them, so each test
// sees only its own reports.
std::vector<int> g_status;
void RecordStatus(int code) {
    g_status.push_back(code);
}
std::vector<std::string> g_output;
void RecordOutput(const char* text) {
    g_output.emplace_back(text);
}
std::vector<int> g_progress;
void RecordProgress(int done) {
    g_progress.push_back(done);
}

// The device end of a pty, served on the test's thread. It keeps a handle on the terminal side
// itself, so that the host closing its own does not hang the line up.
class DevicePort {
  public:
    // Makes a raw pty, so bytes pass without echo or line translation. It then points the
    // test-hook link at the terminal side, so the session opens the port through the link.
    explicit DevicePort(const std::string& link) : link_(link) {
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&master_, &terminal_, nullptr, &raw, nullptr) != 0) return;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = ::ttyname(terminal_);
        ::unlink(link_.c_str());
        if (::symlink(path_.c_str(), link_.c_str()) != 0) ADD_FAILURE() << "symlink " << link_;
        notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
        // The write notifier stays off until bytes are left queued. A pty with room would
        // otherwise wake it on every pass of the loop.
        writable_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Write);
        writable_->setEnabled(false);
        QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { Flush(); });
    }
    ~DevicePort() { Remove(); }

    // What the host wrote, as it arrives.
    std::function<void(const Bytes&)> onBytes;

    // Queued: what the line does not take now goes out as the host reads.
    void Write(const Bytes& bytes) {
        // Once removed, writes are dropped.
        if (master_ < 0) return;
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        Flush();
    }
    void Write(const std::string& text) { Write(Bytes(text.begin(), text.end())); }

    // Unplugged: the path goes first (unless it already names another port), then the line.
    void Remove() {
        if (master_ < 0) return;
        std::error_code ec;
        // The link is removed only while it still names this terminal. In ProbeAnswers the new
        // DevicePort is built before the old one is destroyed and has already re-pointed the link,
        // so the old one leaves it alone.
        if (std::filesystem::read_symlink(link_, ec) == path_) ::unlink(link_.c_str());
        // The notifiers go before the descriptor is closed, so none watches a closed fd.
        notifier_.reset();
        writable_.reset();
        if (master_ >= 0) ::close(master_);
        if (terminal_ >= 0) ::close(terminal_);
        master_ = terminal_ = -1;
    }
    const std::string& path() const { return path_; }

  private:
    // Partial writes remove just the bytes taken. When the line takes nothing, the rest waits for
    // the write notifier, which is on only while out_ is not empty.
    void Flush() {
        while (!out_.empty()) {
            const ssize_t n = ::write(master_, out_.data(), out_.size());
            if (n <= 0) break;
            out_.erase(out_.begin(), out_.begin() + n);
        }
        writable_->setEnabled(!out_.empty());
    }
    // Drains everything readable into one chunk, so onBytes gets all bytes of one wakeup together.
    void OnReadable() {
        Bytes got;
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        if (!got.empty() && onBytes) onBytes(got);
    }

    std::string link_;
    std::string path_;
    int master_ = -1;
    int terminal_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QSocketNotifier> writable_;
    Bytes out_;
};

// Probe bytes the host sent (each followed by CR).
std::vector<std::uint8_t> Probes(const Bytes& bytes) {
    // A byte counts as a probe only when it lies in '!'..'>' and the next byte in the same chunk
    // is CR. For example "#\r" gives '#', while "100 Ready\r\n" gives nothing because 'y' is above
    // the range.
    std::vector<std::uint8_t> probes;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i + 1] == 0x0D && bytes[i] >= 0x21 && bytes[i] <= 0x3E)
            probes.push_back(bytes[i]);
    }
    return probes;
}

bool WaitFor(const std::function<bool()>& done, std::uint32_t limitMs) {
    // Inverts the condition for WaitWhile, which runs the event loop while its predicate holds, up
    // to the limit.
    return platform::WaitWhile([&] { return !done(); }, limitMs);
}

class UsbSession : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        // Hook entries for ports 7 and 12. Only port 7 gets a DevicePort, so 12 has no link.
        ASSERT_TRUE(ports_.Create({kPortNumber, 12}, &error)) << error;
        link_ = ports_.Link(kPortNumber);
        port_ = std::make_unique<DevicePort>(link_);
        session.setIdentifyEnabled(false);  // these tests are about the serial transport
        g_status.clear();
        g_output.clear();
        g_progress.clear();
        session.callbacks().deviceStatus = RecordStatus;
        session.callbacks().output = RecordOutput;
    }
    void TearDown() override {
        // The session closes before the device end and the links go away beneath it.
        session.CloseUSB();
        port_.reset();
        ports_.Remove();
    }

    // The simulated device's serial side answers on the port.
    void ServeSimulator(devsim::SerialLine::Mode mode = devsim::SerialLine::Mode::kFirmware) {
        // Both the line and the device write through whatever port_ is current, since the lambdas
        // capture this. onBytes, however, belongs to one DevicePort, so a recreated port must be
        // served again.
        line_.SetMode(mode);
        line_.send = [this](Bytes b) { port_->Write(b); };
        device_.send = [this](Bytes b) { port_->Write(b); };
        port_->onBytes = [this](const Bytes& b) { line_.Receive(b); };
    }

    // Opens the port and waits for the probe to end.
    void OpenAndProbe() {
        // 0 means opened. The probe starts at once, so probing() is already true.
        ASSERT_EQ(session.OpenUSB(kPortNumber), 0);
        EXPECT_TRUE(session.probing());
        EXPECT_TRUE(WaitFor([&] { return !session.probing(); }, 3000));
    }

    // line_ is declared after device_ because it is built from it.
    CWndMain session;
    testsupport::UsbTestPorts ports_;
    std::string link_;
    std::unique_ptr<DevicePort> port_;
    devsim::Device device_;
    devsim::SerialLine line_{device_};
};

TEST_F(UsbSession, FirmwareAnswerStartsIdentify) {
    ServeSimulator();
    OpenAndProbe();
    EXPECT_EQ(session.connectType(), CONNECT_USB);
    EXPECT_TRUE(session.IsOpenedUSB());
    EXPECT_FALSE(session.bootloaderMode());
    EXPECT_EQ(session.comNumber(), kPortNumber);
    EXPECT_EQ(session.comPortName(), link_);
    EXPECT_TRUE(WaitFor([&] { return !session.IsTimerRunning(kTimerIdentify); }, 1000));
    EXPECT_TRUE(g_status.empty());  // 150 comes from identify once it has finished
    EXPECT_TRUE(session.IsTransportUp());
}

// How the first answer to the probe decides what the session does with the port.
TEST_F(UsbSession, ProbeAnswers) {
    struct Case {
        const char* name;
        // What the device does with the probe bytes it saw so far (all of them, cumulated).
        std::function<void(DevicePort&, const std::vector<std::uint8_t>&)> answer;
        std::vector<int> status;
        bool open;
        bool bootloader;
    };
    const std::vector<Case> cases = {
        {"wrong byte",
         [](DevicePort& p, const auto&) { p.Write("x"); },
         {DEVSTAT_USB_BAD_PROBE},
         false,
         false},
        {"ready line in two reads",
         [](DevicePort& p, const auto& probes) {
             // Answers only the first probe, splitting the ready line so that "1" and the rest
             // arrive about 60 ms apart in separate reads.
             if (probes.size() != 1) return;
             p.Write("1");
             QTimer::singleShot(60, [&p] { p.Write("00 Ready\r\n"); });
         },
         {DEVSTAT_USB_BOOTLOADER},
         true,
         true},
        {"late answer to the first probe",
         [](DevicePort& p, const auto& probes) {
             if (probes.size() != 3) return;  // two more went out meanwhile
             // A late answer to the first probe still counts as firmware: no status, port open.
             p.Write(Bytes{devsim::ProbeAnswer(probes[0])});
         },
         {},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_status.clear();
        // A fresh device end per case, so no earlier onBytes, queue or unanswered probe carries
        // over.
        port_ = std::make_unique<DevicePort>(link_);
        std::vector<std::uint8_t> seen;
        port_->onBytes = [&](const Bytes& b) {
            for (auto probe : Probes(b)) seen.push_back(probe);
            c.answer(*port_, seen);
        };
        OpenAndProbe();
        EXPECT_EQ(g_status, c.status);
        EXPECT_EQ(session.IsOpenedUSB(), c.open);
        EXPECT_EQ(session.connectType(), c.open ? CONNECT_USB : CONNECT_NONE);
        EXPECT_EQ(session.comPortName().empty(), !c.open);
        EXPECT_EQ(session.bootloaderMode(), c.bootloader);
        // Closed between cases so each OpenAndProbe starts from a closed port.
        session.CloseUSB();
    }
}

TEST_F(UsbSession, StaleBytesAreNoAnswer) {
    // Left over from before the port was opened, and arriving before the first probe.
    port_->Write("100 Ready\r\nx");
    ServeSimulator();
    ASSERT_EQ(session.OpenUSB(kPortNumber), 0);
    port_->Write("100 Ready\r\nx");
    EXPECT_TRUE(WaitFor([&] { return !session.probing(); }, 3000));
    EXPECT_TRUE(g_status.empty());
    EXPECT_TRUE(session.IsOpenedUSB());
    EXPECT_FALSE(session.bootloaderMode());
}

TEST_F(UsbSession, TwentyOneUnansweredProbesCloseSilently) {
    std::size_t probes = 0;
    // Nothing answers, so every probe the session writes goes unanswered.
    port_->onBytes = [&](const Bytes& b) { probes += Probes(b).size(); };
    ASSERT_EQ(session.OpenUSB(kPortNumber), 0);
    EXPECT_TRUE(WaitFor([&] { return session.connectType() == CONNECT_NONE; }, 3500));
    // A short extra wait lets a probe written just before the close reach onBytes, so the count of
    // 21 is exact.
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(probes, 21u);
    EXPECT_TRUE(g_status.empty());
    EXPECT_FALSE(session.IsOpenedUSB());
    EXPECT_TRUE(session.comPortName().empty());
    EXPECT_FALSE(session.IsTimerRunning(kTimerProbe));
}

TEST_F(UsbSession, ReadsBeyondOneFullReadKeepTheStream) {
    ServeSimulator();
    OpenAndProbe();
    // Frames of 3,000 bytes each: every read of 4,095 bytes ends inside one.
    Bytes stream;
    // Frames are collected here rather than written, so the whole stream can go onto the line in
    // one write.
    device_.send = [&](Bytes b) { stream.insert(stream.end(), b.begin(), b.end()); };
    std::vector<std::string> texts;
    for (char c : std::string("abcde")) {
        texts.emplace_back(2995, c);
        device_.SendText(devsim::FrameType::kOutput, texts.back());
    }
    // More than three full reads, so the session's reader loops past kReadMax several times inside
    // one burst.
    ASSERT_GT(stream.size(), 3 * platform::SerialPort::kReadMax);
    port_->Write(stream);
    EXPECT_TRUE(WaitFor([&] { return g_output.size() == texts.size(); }, 3000));
    EXPECT_EQ(g_output, texts);
}

TEST_F(UsbSession, AreaReadOverThePort) {
    ServeSimulator();
    Bytes area(20000);
    // i * 7 + 3, cut to a byte, so a dropped or shifted byte changes the content.
    for (std::size_t i = 0; i < area.size(); ++i) area[i] = static_cast<std::uint8_t>(i * 7 + 3);
    device_.SetArea(2, 1, area);
    OpenAndProbe();
    ASSERT_TRUE(session.AreaRead(2, 1)) << session.lastError();
    EXPECT_EQ(Bytes(session.transferData().begin(), session.transferData().end()), area);
    // The device saw no stray bytes while serving the read.
    EXPECT_EQ(device_.stats().discarded_bytes, 0u);
}

TEST_F(UsbSession, RemovalDuringARequestThenArrival) {
    ServeSimulator();
    OpenAndProbe();
    device_.SetHandler(3, 2, 1, [](const devsim::Command&) { return std::nullopt; });  // silent
    // The port is removed 200 ms into the request that the device never answers.
    QTimer::singleShot(200, [&] { port_->Remove(); });
    const auto start = platform::TickCount();
    EXPECT_FALSE(session.AreaRead(2, 1));
    EXPECT_LT(platform::TickCount() - start, 2000u) << "the wait ends with the port";
    // The request fails with a timeout error even though the cause was removal.
    EXPECT_EQ(session.lastError(), LIBERR_TIMEOUT);
    EXPECT_EQ(g_status, std::vector<int>{DEVSTAT_USB_REMOVED});
    EXPECT_FALSE(session.IsOpenedUSB());
    EXPECT_EQ(session.connectType(), CONNECT_USB);  // until CloseUSB
    // Sending on a removed port returns 0.
    EXPECT_EQ(session.Send(Bytes{1, 2, 3}), 0);

    // Back at the same path (a new terminal behind it) a little later, and free.
    WaitFor([] { return false; }, 2 * platform::SerialPathWatcher::kDefaultIntervalMs);
    // The new device end re-creates the link, which the session reports as arrival, after the
    // removal.
    port_ = std::make_unique<DevicePort>(link_);
    EXPECT_TRUE(WaitFor([] { return g_status.size() == 2; }, 2000));
    EXPECT_EQ(g_status, (std::vector<int>{DEVSTAT_USB_REMOVED, DEVSTAT_USB_ARRIVED}));

    // CloseUSB is needed before reopening; it resets the connection type.
    session.CloseUSB();
    EXPECT_EQ(session.connectType(), CONNECT_NONE);
    // Served again because onBytes was attached to the old device end.
    ServeSimulator();
    OpenAndProbe();
    EXPECT_TRUE(session.IsOpenedUSB());
}

TEST_F(UsbSession, OpenRefusals) {
    // Holding an exclusive flock on the terminal makes the session's open report it as in use.
    const int held = ::open(port_->path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(session.OpenUSB(kPortNumber), USBOPEN_IN_USE);
    ::close(held);

    EXPECT_EQ(session.OpenUSB(12), USBOPEN_NOT_FOUND);  // its link does not exist
    EXPECT_EQ(session.OpenUSB(-1), USBOPEN_NOT_FOUND);
    ::setenv(platform::kTestSerialPortsVariable, "9=/dev/null", 1);  // no terminal
    // /dev/null exists but is not a terminal, so the open fails rather than reporting not found.
    EXPECT_EQ(session.OpenUSB(9), USBOPEN_FAILED);
    EXPECT_EQ(session.connectType(), CONNECT_NONE);
    EXPECT_FALSE(session.IsOpenedUSB());

    session.setConnectType(CONNECT_WS);
    // With a WebSocket connection set, OpenUSB returns that connection type and opens nothing.
    EXPECT_EQ(session.OpenUSB(kPortNumber), CONNECT_WS);
    EXPECT_FALSE(session.IsOpenedUSB());
    session.CloseUSB();  // leaves a WebSocket alone, clears the type
    EXPECT_EQ(session.connectType(), CONNECT_NONE);
}

TEST_F(UsbSession, PortList) {
    // At least ports 7 and 12 from SetUp.
    EXPECT_GE(session.ListUsbPorts(), 2);
    std::vector<int> numbers;
    // UsbPort returns -1 past the end of the list, which ends the loop.
    for (int i = 0; session.UsbPort(i) >= 0; ++i) numbers.push_back(session.UsbPort(i));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 7), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 12), numbers.end());
    EXPECT_EQ(session.UsbPort(-1), -1);
    EXPECT_EQ(session.UsbPort(static_cast<int>(numbers.size())), -1);
}

class UsbBootloaderRun : public UsbSession {
  protected:
    // Each run starts with the simulator in bootloader mode and the probe already having reported
    // the bootloader.
    void SetUp() override {
        UsbSession::SetUp();
        // Progress is recorded only for bootloader runs.
        session.callbacks().progress = RecordProgress;
        ServeSimulator(devsim::SerialLine::Mode::kBootloader);
        OpenAndProbe();
        ASSERT_EQ(g_status, std::vector<int>{DEVSTAT_USB_BOOTLOADER});
    }
};

TEST_F(UsbBootloaderRun, TakesTheImageInBlocks) {
    const Bytes firmware = testfw::FirmwareSection(10000);
    ASSERT_TRUE(session.RunBootloader(firmware, 2048)) << session.lastError();
    EXPECT_EQ(line_.image(), firmware);
    EXPECT_TRUE(WaitFor([&] { return line_.upgrades() == 1; }, 1000));  // "jf 10" arrived
    // Each report is 2048, the second argument, plus the image bytes sent so far: 4096, 8192, then
    // the full 10000.
    EXPECT_EQ(g_progress, (std::vector<int>{2048 + 4096, 2048 + 8192, 2048 + 10000}));
    EXPECT_EQ(session.bootloaderState(), usb::BootloaderUpgrade::kImageAccepted);
}

TEST_F(UsbBootloaderRun, ErrorLineFailsTheRun) {
    Bytes firmware = testfw::FirmwareSection(10000);
    firmware[5000] ^= 1;  // the device's CRC check fails
    EXPECT_FALSE(session.RunBootloader(firmware, 0));
    EXPECT_EQ(session.lastError(), LIBERR_TRANSFER);
    // The simulator keeps no image after a failed check.
    EXPECT_TRUE(line_.image().empty());
}

TEST_F(UsbBootloaderRun, PortGoneDuringTheRun) {
    const Bytes firmware = testfw::FirmwareSection(10000);
    // After 3000 image bytes the simulator calls drop, which unplugs the port mid-image.
    line_.drop = [&] { port_->Remove(); };
    line_.faults.drop_after_image_bytes = 3000;
    const auto start = platform::TickCount();
    EXPECT_FALSE(session.RunBootloader(firmware, 0));
    EXPECT_EQ(session.lastError(), LIBERR_TRANSFER);
    // The run must end soon after the port goes, not wait out a longer limit.
    EXPECT_LT(platform::TickCount() - start, 5000u);
}

TEST_F(UsbSession, RunNeedsTheBootloader) {
    ServeSimulator();
    OpenAndProbe();
    // In firmware mode a run is refused with a send error.
    EXPECT_FALSE(session.RunBootloader(testfw::FirmwareSection(64), 0));
    EXPECT_EQ(session.lastError(), LIBERR_SEND);
}

}  // namespace
}  // namespace vexor
