// The DFU reply chain of a package change over WebSocket. Each input starts a fresh session that
// knows the device as identify left it (identify itself runs once per device kind against the
// simulated device in memory, at start-up) and changes a small package file; from then on the
// input plays the device: one of its messages arrives on each pass of the event loop while the
// change waits. Once they are used up the device refuses whatever is asked (an error-flagged int
// reply), and the time limit ends a chain that takes no refusal either. The session's waits and
// timers run on a stepped clock (one millisecond a pass while the device talks, a time limit a
// pass once it has gone quiet), so every limit costs passes of the event loop, not real time.
//
// Input: one byte choosing the device (bit 0: DFU version "1.1" with console reads of 120, or
// "2.1" with reads of 1016, which give chunks of 896), then messages of one length byte each
// followed by that many bytes.
#include <QCoreApplication>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/event_wait.h"
#include "platform/core/wait_clock.h"
#include "tests/devsim/identity_profile.h"
#include "tests/firmware/package_fixture.h"
#include "tests/support/simulated_device.h"
#include "vexorlib/session/session_messages.h"
#include "vexorlib/session/wnd_main.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char kProduct[] = "ABC,1.0.2,x";
// 5/7/0 answered with the error flag and int -1.
const Bytes kRefusal = {0x50, 0x00, 0x00, 0x0C, 0x25, 0x70, 0x00, 0x08,
                        0x00, 0x02, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr int kMaxRefusals = 8;
// The chain's wait is twenty times this.
constexpr std::uint32_t kTimeLimitMs = 10;

struct Device {
    const char* dfuVersion;
    std::int32_t largestPayload;
};
constexpr Device kDevices[] = {{"1.1", 128}, {"2.1", 1024}};

// One package section of 1024 bytes and one firmware section of 128.
struct PackageFile {
    Bytes file;
    std::size_t total = 0;
};

const PackageFile& File() {
    static const PackageFile file = [] {
        fixture::PackageSpec p;
        p.info = kProduct;
        PackageFile f;
        f.file = fixture::BuildPackage(p, nullptr).bytes;
        const Bytes firmware = fixture::BuildFirmware({}, nullptr).bytes;
        f.file.insert(f.file.end(), firmware.begin(), firmware.end());
        f.total = f.file.size();
        return f;
    }();
    return file;
}

int g_largestProgress = 0;
void RecordProgress(int done) {
    if (done > g_largestProgress) g_largestProgress = done;
}

// The input's messages, one at a time.
class Messages {
  public:
    explicit Messages(std::span<const std::uint8_t> input) : input_(input) {}
    bool Next(Bytes& out) {
        if (input_.empty()) return false;
        const std::size_t n = std::min<std::size_t>(input_[0], input_.size() - 1);
        out.assign(input_.begin() + 1, input_.begin() + 1 + static_cast<std::ptrdiff_t>(n));
        input_ = input_.subspan(1 + n);
        return true;
    }

  private:
    std::span<const std::uint8_t> input_;
};

// What identify learns from the simulated device, once per kind: every input starts from a
// fresh session that knows it, as identify would have left it.
vexor::DeviceIdentity Identify(const Device& device) {
    platform::SteppedWaitClock clock;
    vexor::CWndMain session;
    testsupport::SimulatedDevice link(session, vexor::FrameAssembler::Mode::Messages);
    devsim::IdentityProfile profile;
    profile.pkgwareInfo = kProduct;
    profile.dfuVersion = device.dfuVersion;
    profile.largestPayload = device.largestPayload;
    devsim::InstallIdentityHandlers(link.device, profile);
    session.setConnectType(CONNECT_WS);
    session.SendMessage(vexor::WM_TRANSPORT_STATUS, DEVSTAT_WS_READY, vexor::kStageUpgraded);
    platform::WaitWhile([&] { return !session.ready() && session.connectType() != CONNECT_NONE; },
                        5000);
    if (!session.ready()) __builtin_trap();  // the harness, not the input, failed
    return session.device();
}

const vexor::DeviceIdentity& Identified(int kind) {
    static const vexor::DeviceIdentity identified[] = {Identify(kDevices[0]),
                                                       Identify(kDevices[1])};
    return identified[kind];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    File();
    Identified(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;

    platform::SteppedWaitClock clock;
    vexor::CWndMain session;
    // The device's messages arrive from the event loop, one per pass, as a transport delivers
    // them; none arrive once the change has returned.
    session.SetSendHook(
        [](std::span<const std::uint8_t> bytes) { return static_cast<int>(bytes.size()); },
        vexor::FrameAssembler::Mode::Messages);
    session.setConnectType(CONNECT_WS);
    session.setDevice(Identified(data[0] & 1));
    session.setReady(true);
    session.setTimeLimit(kTimeLimitMs);
    Messages messages(std::span(data + 1, size - 1));
    int refusals = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        Bytes message;
        if (messages.Next(message)) {
            session.Receive(message);
        } else if (refusals < kMaxRefusals) {
            ++refusals;
            session.Receive(kRefusal);
        } else {
            // The device has said all it will: only a time limit can end the chain now, and
            // that need not take one pass of the event loop per millisecond.
            clock.SetStep(kTimeLimitMs);
            pace.stop();
        }
    });
    pace.start(0);

    g_largestProgress = 0;
    session.callbacks().progress = RecordProgress;
    const int result = session.ChangePkgware(File().file);
    if (result < CHANGE_OK || result > CHANGE_FIRMWARE_FAILED) __builtin_trap();
    if (session.callbacks().progress != nullptr) __builtin_trap();
    if (g_largestProgress > static_cast<int>(File().total)) __builtin_trap();
    return 0;
}
