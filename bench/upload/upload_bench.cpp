// Upload of a 4 MiB package file (a 3 MiB package section and a 1 MiB firmware section, unsigned,
// built as the tests build them) to the device simulator with ChangePkgware, beside a minimal
// reference client that moves the same bytes in the same frames and chunk sizes through the
// simulator, waiting for each answer the same way, in the same run:
//   WSS  the simulator's WsServer in this process on 127.0.0.1. Library: the DFU chain, one
//        "dfu write" frame per 896-byte chunk (console reads of 1016 exceed 1000), each waiting
//        for its reply; whole ChangePkgware. Reference: OpenSSL's TLS-PSK client sends frames of
//        the same size to the simulator's echo command, each waiting for its ack; and, to tell
//        the simulator's share from the client's, the same DFU chain as the library's.
//   pty  vexor-devsim on a pseudo-terminal. Package: the area write 4/1/0, one data frame per
//        8192-byte window the device asks for. Image: the bootloader's 4096-byte writes. Both
//        are timed from the first chunk sent to the one that completes the section (the
//        library's from its progress calls), so that the waits the protocol prescribes around
//        them (the switch to the bootloader, the port's return, 1 s after the test block) stay
//        out; the whole ChangePkgware, waits included, is printed as well.
//
// Build: cmake --build --preset default --target bench_upload
// Run:   taskset -c 4-7 build/default/bench/upload/bench_upload [RUNS [wss|pty]]
//        (3 runs of both by default; medians are printed). Not run by ctest.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/bench_report.h"
#include "bench/support/reference_ws_client.h"
#include "platform/core/event_wait.h"
#include "platform/core/usb_serial_ports.h"
#include "tests/devsim/serial_line.h"
#include "tests/devsim/ws_server.h"
#include "tests/firmware/package_fixture.h"
#include "vexorlib/frames/frame_builder.h"
#include "vexorlib/frames/frame_reader.h"
#include "vexorlib/session/wnd_main.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr char kUser[] = "op";  // not the admin, whose TLS key is salted differently
constexpr char kPassword[] = "bench";
constexpr char kProduct[] = "ABC,1.0.2,x";
constexpr int kPortNumber = 6;
constexpr vexor::CommandKey kEcho{2, 2, 9};  // answered at once with an ack
constexpr std::size_t kDfuChunk = 896;
constexpr std::size_t kImageBlock = 4096;
constexpr int kLinkTimeoutMs = 10000;

struct PackageFile {
    Bytes package;
    Bytes firmware;
    Bytes file;
};

PackageFile MakeFile() {
    fixture::PackageSpec p;
    p.units = 3072;
    p.info = kProduct;
    fixture::FirmwareSpec f;
    f.bodyUnits = 65535;
    f.areaUnits = 1;
    PackageFile out;
    out.package = fixture::BuildPackage(p, nullptr).bytes;
    out.firmware = fixture::BuildFirmware(f, nullptr).bytes;
    out.file = out.package;
    out.file.insert(out.file.end(), out.firmware.begin(), out.firmware.end());
    return out;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Bytes per second from the first sent chunk to the one that reached `total`: the first chunk's
// bytes are not counted, since its sending time is not measured.
struct Progress {
    std::vector<std::pair<Clock::time_point, std::size_t>> marks;
    std::optional<double> Rate(std::size_t from, std::size_t total) const {
        const auto first = std::find_if(marks.begin(), marks.end(),
                                        [&](const auto& m) { return m.second > from; });
        const auto last = std::find_if(marks.begin(), marks.end(),
                                       [&](const auto& m) { return m.second >= total; });
        if (first == marks.end() || last == marks.end() || last <= first) return std::nullopt;
        return static_cast<double>(last->second - first->second) /
               Seconds(last->first - first->first);
    }
};

Progress g_progress;
void RecordProgress(int done) {
    g_progress.marks.emplace_back(Clock::now(), static_cast<std::size_t>(done));
}

// ---- WSS ----

std::unique_ptr<devsim::WsServer> StartNetworkDevice() {
    devsim::WsServerConfig config;
    config.tls = true;
    config.psk.users = {{kUser, kPassword}};
    auto server = std::make_unique<devsim::WsServer>(config);
    auto& profile = server->identity();
    profile.mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
    profile.password = kPassword;
    profile.pkgwareInfo = kProduct;
    profile.dfuVersion = "2.1";
    profile.largestPayload = 1024;
    devsim::InstallIdentityHandlers(server->device(), profile);
    server->device().SetHandler(kEcho.group, kEcho.sub, kEcho.sub2,
                                [](const devsim::Command&) { return devsim::Reply::Ack(); });
    std::string error;
    if (!server->Start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return nullptr;
    }
    return server;
}

std::optional<double> LibraryOverWss(int port, const PackageFile& f) {
    vexor::CWndMain session;
    if (session.ConnectWSS("127.0.0.1", "vexor", port, kUser, kPassword) != 0) return {};
    platform::WaitWhile([&] { return !session.ready(); }, kLinkTimeoutMs);
    std::optional<double> seconds;
    if (session.ready()) {
        const auto start = Clock::now();
        const int result = session.ChangePkgware(f.file);
        const auto end = Clock::now();
        if (result == CHANGE_OK) {
            seconds = Seconds(end - start);
        } else {
            std::fprintf(stderr, "WSS change: %d, last error %d\n", result, session.lastError());
        }
        platform::WaitWhile([] { return true; }, 100);  // the update's reply
    }
    session.Disconnect();
    session.SecureTeardown();
    return seconds;
}

// Frames of the library's size, each waiting for its answer: to the echo command, or (`dfu`) the
// same DFU chain the library sends, to tell the simulator's part from the client's.
std::optional<double> ReferenceOverWss(int port, const PackageFile& f, bool dfu) {
    bench::ReferenceWsClient client(kUser, kPassword);
    if (!client.Connect(port, true)) {
        std::fprintf(stderr, "WSS reference: no connection\n");
        return {};
    }
    vexor::SequenceCounters seq;
    const vexor::CommandKey key = dfu ? vexor::CommandKey{5, 7, 0} : kEcho;
    const auto exchange = [&](const Bytes& frame) {
        return client.SendMessage(frame) && client.ReadMessage().has_value();
    };
    const auto start = Clock::now();
    for (const bool firmware : {false, true}) {
        const Bytes& section = firmware ? f.firmware : f.package;
        const std::string area = firmware ? "firm" : "qkfs";
        if (dfu && (!exchange(vexor::BuildTextCommand(seq, key, "dfu unlock " + area + " Qn7s")) ||
                    !exchange(vexor::BuildTextCommand(seq, key, "dfu erase " + area + " all")))) {
            return {};
        }
        const std::string write = "dfu write " + area;
        for (std::size_t at = 0; at < section.size(); at += kDfuChunk) {
            const std::size_t n = std::min(kDfuChunk, section.size() - at);
            const Bytes frame = std::move(vexor::CommandFrameWriter(seq.NextCommand(), key)
                                              .PaddedText(write)
                                              .Binary({section.data() + at, n}))
                                    .Finish();
            if (!exchange(frame)) {
                std::fprintf(stderr, "WSS reference: no answer at %zu\n", at);
                return {};
            }
        }
    }
    return Seconds(Clock::now() - start);
}

// ---- pty ----

// A vexor-devsim process on a pseudo-terminal; `path` is the terminal it printed.
class PtyDevice {
  public:
    explicit PtyDevice(const QStringList& args) {
        process_.start(VEXOR_DEVSIM_PATH, args);
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(5000)) return;
        path = process_.readLine().trimmed().toStdString();
    }
    ~PtyDevice() {
        process_.kill();
        process_.waitForFinished(3000);
    }
    std::string path;

  private:
    QProcess process_;
};

// The reference's end of the line: raw, blocking, whole frames and lines.
class PtyLink {
  public:
    explicit PtyLink(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return;
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    ~PtyLink() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    bool Write(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            const ssize_t done = ::write(fd_, p, n);
            if (done <= 0) return false;
            p += done;
            n -= static_cast<std::size_t>(done);
        }
        return true;
    }
    bool Write(const Bytes& b) { return Write(b.data(), b.size()); }
    bool Write(const std::string& s) {
        return Write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }

    std::optional<Bytes> ReadFrame() {
        while (true) {
            if (in_.size() >= vexor::kFrameHeaderSize) {
                const std::size_t size = vexor::kFrameHeaderSize + vexor::ReadBE16(&in_[2]);
                if (in_[0] != vexor::kFrameMagic) return {};
                if (in_.size() >= size) {
                    Bytes frame(in_.begin(), in_.begin() + static_cast<long>(size));
                    in_.erase(in_.begin(), in_.begin() + static_cast<long>(size));
                    return frame;
                }
            }
            if (!Fill()) return {};
        }
    }
    // The next line beginning with `prefix`; other lines are skipped, an error line ends it.
    bool AwaitLine(const std::string& prefix) {
        while (true) {
            const auto end = std::find(in_.begin(), in_.end(), '\n');
            if (end != in_.end()) {
                const std::string line(in_.begin(), end);
                in_.erase(in_.begin(), end + 1);
                if (line.rfind(prefix, 0) == 0) return true;
                if (line.rfind("30", 0) == 0) return false;
                continue;
            }
            if (!Fill()) return false;
        }
    }

  private:
    bool Fill() {
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        in_.insert(in_.end(), buffer, buffer + n);
        return true;
    }

    int fd_ = -1;
    Bytes in_;
};

struct PtyFigures {
    double whole = 0;    // bytes per second over the whole call
    double package = 0;  // bytes per second over the area write's frames
    double image = 0;    // bytes per second over the image writes
};

std::optional<PtyFigures> LibraryOverPty(const PackageFile& f, const QTemporaryDir& dir) {
    const std::string link = dir.filePath("port6").toStdString();
    ::setenv(platform::kTestSerialPortsVariable, ("6=" + link).c_str(), 1);
    PtyDevice sim({"--link", QString::fromStdString(link), "--pkgware-info", kProduct});
    if (sim.path.empty()) return {};
    vexor::CWndMain session;
    if (session.OpenUSB(kPortNumber) != 0) return {};
    platform::WaitWhile([&] { return !session.ready(); }, kLinkTimeoutMs);
    if (!session.ready()) return {};
    g_progress = {};
    session.callbacks().progress = RecordProgress;
    const auto start = Clock::now();
    const int result = session.ChangePkgware(f.file);
    const auto end = Clock::now();
    const Progress progress = g_progress;
    session.CloseUSB();
    if (result != CHANGE_OK) {
        std::fprintf(stderr, "pty change: %d, last error %d\n", result, session.lastError());
        return {};
    }
    const auto package = progress.Rate(0, f.package.size());
    const auto image = progress.Rate(f.package.size(), f.file.size());
    if (!package || !image) return {};
    return PtyFigures{static_cast<double>(f.file.size()) / Seconds(end - start), *package, *image};
}

std::optional<double> ReferencePackageOverPty(const Bytes& package) {
    PtyDevice sim({"--pkgware-info", kProduct});
    PtyLink link(sim.path);
    if (!link.ok()) return {};
    vexor::SequenceCounters seq;
    Progress progress;
    std::size_t sent = 0;
    if (!link.Write(vexor::BuildCommand(seq, {4, 1, 0}))) return {};
    while (true) {
        const auto frame = link.ReadFrame();
        if (!frame) return {};
        const vexor::FrameView view(*frame);
        if (view.type() == vexor::FrameType::Command) break;  // the final reply
        if (view.type() != vexor::FrameType::Data || !view.IsWindowRequest()) continue;
        const std::size_t n = std::min<std::size_t>(
            {view.DataCount(), package.size() - sent, std::size_t{vexor::kAreaWindow}});
        if (!link.Write(vexor::BuildDataFrame(seq, {package.data() + sent, n}))) return {};
        sent += n;
        progress.marks.emplace_back(Clock::now(), sent);
    }
    return progress.Rate(0, package.size());
}

std::optional<double> ReferenceImageOverPty(const Bytes& firmware) {
    using devsim::SerialLine;
    PtyDevice sim({"--bootloader"});
    PtyLink link(sim.path);
    if (!link.ok()) return {};
    const std::string uf = "uf " + std::string(SerialLine::kUnlockGuard) + "\r";
    const std::string ef = "ef " + std::string(SerialLine::kEraseGuard) + "\r";
    const std::string pf = "pf " + std::string(SerialLine::kProgramGuard) + "\r";
    if (!link.Write(std::string("tf 0\r")) || !link.AwaitLine("201 Send Firmware") ||
        !link.Write(firmware.data(), SerialLine::kTestBlockSize) ||
        !link.AwaitLine("202 Test OK") || !link.Write(uf) || !link.AwaitLine("200 Command OK") ||
        !link.Write(ef) || !link.AwaitLine("200 Command OK") || !link.Write(uf) ||
        !link.AwaitLine("200 Command OK") || !link.Write(pf) ||
        !link.AwaitLine("201 Send Firmware")) {
        return {};
    }
    Progress progress;
    for (std::size_t at = 0; at < firmware.size(); at += kImageBlock) {
        const std::size_t n = std::min(kImageBlock, firmware.size() - at);
        if (!link.Write(firmware.data() + at, n)) return {};
        progress.marks.emplace_back(Clock::now(), at + n);
    }
    if (!link.AwaitLine("204 CRC OK")) return {};
    return progress.Rate(0, firmware.size());
}

// False when only one side has a figure; nothing is printed for a part that did not run.
bool PrintRow(const char* what, const std::vector<double>& library,
              const std::vector<double>& reference) {
    if (library.empty() && reference.empty()) return true;
    if (library.empty() || reference.empty()) {
        bench::Failed(std::string(what) + ": no figure for both sides");
        return false;
    }
    const double lib = Median(library);
    const double ref = Median(reference);
    std::printf("%-34s library %12.0f B/s  reference %12.0f B/s\n", what, lib, ref);
    bench::ReportFigure(std::string(what) + " throughput library/reference", lib / ref, "", 0.8,
                        bench::Better::Higher);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string only = argc > 2 ? argv[2] : "";
    const PackageFile f = MakeFile();
    const double size = static_cast<double>(f.file.size());
    std::printf("package file: %zu bytes (package %zu, firmware %zu), %d runs each\n",
                f.file.size(), f.package.size(), f.firmware.size(), runs);

    std::vector<double> wssLibrary, wssReference, wssDfuReference;
    bool intact = true;
    auto server = only != "pty" ? StartNetworkDevice() : nullptr;
    if (server) {
        for (int i = 0; i < runs; ++i) {
            if (auto s = ReferenceOverWss(server->port(), f, false)) {
                wssReference.push_back(size / *s);
            }
            if (auto s = ReferenceOverWss(server->port(), f, true)) {
                wssDfuReference.push_back(size / *s);
            }
            if (auto s = LibraryOverWss(server->port(), f)) wssLibrary.push_back(size / *s);
        }
        server->Stop();
        if (server->identity().dfuQkfs != f.package || server->identity().dfuFirm != f.firmware) {
            intact = bench::Failed("WSS: the simulator did not receive the sections intact") == 0;
        }
    }

    QTemporaryDir dir;
    std::vector<double> whole, package, image, packageReference, imageReference;
    for (int i = 0; i < runs && only != "wss"; ++i) {
        if (auto r = ReferencePackageOverPty(f.package)) packageReference.push_back(*r);
        if (auto r = ReferenceImageOverPty(f.firmware)) imageReference.push_back(*r);
        if (auto figures = LibraryOverPty(f, dir)) {
            whole.push_back(figures->whole);
            package.push_back(figures->package);
            image.push_back(figures->image);
        }
    }

    bool measured = PrintRow("WSS, 896-byte DFU chunks", wssLibrary, wssReference);
    measured &= PrintRow("WSS, reference through the DFU path", wssLibrary, wssDfuReference);
    measured &= PrintRow("pty, package, 8192-byte windows", package, packageReference);
    measured &= PrintRow("pty, image, 4096-byte writes", image, imageReference);
    std::printf("%-34s library %12.0f B/s  (includes the prescribed waits)\n",
                "pty, whole ChangePkgware", Median(whole));
    const auto complete = [&](const std::vector<double>& v, const char* part) {
        return only == part || v.size() == static_cast<std::size_t>(runs);
    };
    if (!complete(wssLibrary, "pty") || !complete(whole, "wss")) {
        return bench::Failed("not every run finished (see above)");
    }
    return intact && measured ? 0 : 1;
}
