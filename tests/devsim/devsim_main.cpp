// vexor-devsim: the simulated device on a pseudo-terminal. See --help.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/devsim/command_line.h"
#include "tests/devsim/device.h"
#include "tests/devsim/envs_store.h"
#include "tests/devsim/identity_profile.h"
#include "tests/devsim/pty_port.h"
#include "tests/devsim/secret_blocks.h"
#include "tests/devsim/serial_line.h"
#include "tests/devsim/tool_files.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

// SIGUSR1 drops the link, SIGUSR2 sends the text file's stream texts.
volatile std::sig_atomic_t g_drop = 0;
volatile std::sig_atomic_t g_texts = 0;

void OnToolSignal(int signal) {
    (signal == SIGUSR1 ? g_drop : g_texts) = 1;
}

void CatchToolSignals() {
    struct sigaction action {};
    action.sa_handler = OnToolSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);  // no SA_RESTART: the waits notice at once
    sigaction(SIGUSR2, &action, nullptr);
}

// The texts of --text-file, read anew for each signal; empty (and said) when it cannot be read.
std::vector<devsim::StreamText> TextsOnDemand(const devsim::Options& options) {
    std::vector<devsim::StreamText> texts;
    std::string error;
    if (options.textFile.empty()) {
        std::cerr << "vexor-devsim: SIGUSR2 without --text-file\n";
    } else if (!devsim::ReadTextFile(options.textFile, &texts, &error)) {
        std::cerr << "vexor-devsim: " << error << "\n";
    }
    return texts;
}

constexpr int kWriteTimeoutMs = 2000;
constexpr int kIdlePollMs = 250;  // how soon a stop signal is noticed
constexpr int kAwayPollMs = 10;   // how soon a port comes back or a stall ends
// Gap between Restart and the port going away, so a reply just written to the terminal can reach
// the host before the terminal closes.
constexpr uint64_t kLastWordsMs = 50;

// Opens at the end so tellg gives the file size, rejects a failed tellg (negative) or a file over
// kMaxAreaFileSize, then reads the whole file into `out`; on a read failure `out` is left resized
// but only partly filled.
bool LoadArea(const devsim::AreaFile& area, devsim::Bytes* out, std::string* error) {
    std::ifstream in(area.path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot open " + area.path;
        return false;
    }
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > devsim::kMaxAreaFileSize) {
        *error = area.path + " is larger than 16 MiB";
        return false;
    }
    out->resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(out->data()), size)) {
        *error = "cannot read " + area.path;
        return false;
    }
    return true;
}

// Milliseconds since the first call: the static start is taken then, so the first call returns 0
// and later values never go back, being on the steady clock.
uint64_t NowMs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// The port the device shows: a terminal, optionally behind a link that follows it, that goes
// away on a restart and comes back (late, or held by someone else for a while).
class UsbPort {
  public:
    // Keeps `options` by reference, so the options must outlive the port; in Run they are main's
    // parsed options.
    explicit UsbPort(const devsim::SerialOptions& options) : options_(options) {}
    ~UsbPort() { Remove(); }

    // Each successful open prints the terminal path on stdout and flushes, so a waiting test
    // learns the new path after every return.
    bool Open(std::string* error) {
        if (!port_.Open(error)) return false;
        // The old link is removed first because symlink fails when the name already exists.
        if (!options_.link.empty()) {
            ::unlink(options_.link.c_str());
            if (::symlink(port_.path().c_str(), options_.link.c_str()) != 0) {
                *error = "cannot link " + options_.link + ": " + std::strerror(errno);
                return false;
            }
        }
        // Only on a reopen, never the first open: the port holds its own descriptor with an
        // exclusive non-blocking lock, so a host that tries to lock the terminal finds it taken
        // until busy_until_; the lock's result is not checked.
        if (options_.return_busy_ms != 0 && opened_before_) {
            busy_fd_ = ::open(port_.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (busy_fd_ >= 0) ::flock(busy_fd_, LOCK_EX | LOCK_NB);
            busy_until_ = NowMs() + options_.return_busy_ms;
        }
        away_ = false;
        opened_before_ = true;
        std::cout << port_.path() << std::endl;
        return true;
    }
    // Away until Poll brings it back (never when `for_good`).
    void Remove(bool for_good = true) {
        if (!options_.link.empty()) ::unlink(options_.link.c_str());
        ReleaseBusy();
        port_.Close();
        away_ = true;
        back_at_ = for_good ? UINT64_MAX : NowMs() + options_.return_delay_ms;
    }
    // A restart: the last words reach the host before the port goes away.
    void Restart() { leave_at_ = NowMs() + kLastWordsMs; }
    // True while a timed step is pending (a scheduled leave, a held lock, or an absence with a
    // return time); Run then polls every kAwayPollMs so the step happens on time.
    bool changing() const {
        return leave_at_ != 0 || busy_fd_ >= 0 || (away_ && back_at_ != UINT64_MAX);
    }

    // Brings the port back or lets it go free when their time has come.
    bool Poll(std::string* error) {
        if (leave_at_ != 0 && NowMs() >= leave_at_) {
            leave_at_ = 0;
            Remove(false);
        }
        if (busy_fd_ >= 0 && NowMs() >= busy_until_) ReleaseBusy();
        if (away_ && back_at_ != UINT64_MAX && NowMs() >= back_at_) return Open(error);
        return true;
    }
    // -1 while away; poll ignores a negative descriptor, so the main loop just waits out its
    // timeout.
    int fd() const { return away_ ? -1 : port_.fd(); }
    bool WriteAll(const uint8_t* p, size_t n, int timeout_ms) {
        // Fails at once while away; the caller then reports the message as dropped.
        return !away_ && port_.WriteAll(p, n, timeout_ms);
    }

  private:
    void ReleaseBusy() {
        if (busy_fd_ >= 0) ::close(busy_fd_);
        busy_fd_ = -1;
    }

    const devsim::SerialOptions& options_;
    devsim::PtyPort port_;
    // Starts away, so fd() is -1 until the first Open.
    bool away_ = true;
    bool opened_before_ = false;
    // 0 means no restart is pending.
    uint64_t leave_at_ = 0;
    // UINT64_MAX means the port does not come back.
    uint64_t back_at_ = 0;
    // -1 means no lock is held; ReleaseBusy closes the descriptor, which also drops its flock.
    int busy_fd_ = -1;
    uint64_t busy_until_ = 0;
};

// Whole or not at all: a reader never sees half an image.
bool SaveImage(const std::string& path, const devsim::Bytes& image) {
    // The image goes to a side file first and is then renamed over `path`; on POSIX a rename
    // within one file system replaces the target in one step.
    const std::string partial = path + ".partial";
    {
        // The stream lives in its own block so it is closed, and its data flushed to the file,
        // before the rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        if (!out) return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// Access points from a file of --ap values, one a line.
bool LoadAccessPoints(const std::string& path, devsim::IdentityProfile& identity) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << "vexor-devsim: cannot read " << path << "\n";
        return false;
    }
    std::string line;
    // `number` counts every line, skipped ones too, so the error names the real line of the file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Strips the carriage return of a CRLF file; blank lines and lines starting with '#' are
        // skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto ap = devsim::ParseAccessPoint(line);
        // Stops at the first bad line; access points added before it stay in `identity`.
        if (!ap) {
            std::cerr << "vexor-devsim: " << path << ":" << number << ": bad access point\n";
            return false;
        }
        identity.accessPoints.push_back({ap->first, ap->second});
    }
    return true;
}

// An open device: it answers identify, the status queries, the consoles and the WLAN scan. Loads
// the areas; credential and certificate blocks go to `secrets`, which checks them as the device
// does before a write is kept, and the settings block is checked by `envs`.
bool SetUp(const devsim::Options& options, devsim::Device& device,
           devsim::IdentityProfile& identity, devsim::SecretStore& secrets,
           devsim::EnvsStore& envs) {
    // Order matters: the settings file first, then single --setting values that override it, then
    // console names taken from the merged settings, then the status file and login.
    identity.pkgwareInfo = options.pkgwareInfo;
    if (options.dfuVersion) identity.dfuVersion = *options.dfuVersion;
    identity.refusePackageOpen = options.refusePackageOpen;
    const devsim::DeviceSwitches& who = options.device;
    if (!who.product.empty()) identity.productName = who.product;
    if (who.mac) identity.mac.assign(who.mac->begin(), who.mac->end());
    if (!who.settingsFile.empty() && !identity.LoadSettings(who.settingsFile)) {
        std::cerr << "vexor-devsim: cannot read " << who.settingsFile << "\n";
        return false;
    }
    for (const auto& [key, value] : who.settings) identity.settings[key] = value;
    if (!who.accessPointsFile.empty() && !LoadAccessPoints(who.accessPointsFile, identity))
        return false;
    for (const auto& [channel, line] : who.accessPoints)
        identity.accessPoints.push_back({channel, line});
    if (who.scanPolls) identity.busyPolls = *who.scanPolls;
    if (who.wlanMode) identity.wlanMode = *who.wlanMode;
    // The consoles answer under the names the settings give them.
    for (int i = 0; i < 2; ++i) {
        devsim::SimulatedConsole& console = identity.console[i];
        const auto name = identity.settings.find("vdb_console" + std::to_string(i) + "_dev");
        if (console.device.empty() && name != identity.settings.end())
            console.device = name->second;
        if (who.consoleEcho) console.answer = devsim::SimulatedConsole::Answer::kEcho;
        // Set after the echo choice, so a reply size wins when both are given.
        if (options.consoleReplySize != 0) {
            console.answer = devsim::SimulatedConsole::Answer::kSized;
            console.replySize = options.consoleReplySize;
        }
    }
    std::string statusError;
    if (!options.statusFile.empty() &&
        !devsim::LoadStatusFile(options.statusFile, identity, &statusError)) {
        std::cerr << "vexor-devsim: " << statusError << "\n";
        return false;
    }
    if (who.login) {
        identity.loginRequired = true;
        identity.loginId = who.login->first;
        identity.password = who.login->second;
        // The user list is replaced by this single login, not appended to.
        identity.users = {{who.login->first, true, who.loginWord}};
    }
    // Installed only after the profile is complete.
    devsim::InstallIdentityHandlers(device, identity);
    device.faults = options.faults;
    bool has_secrets = false;
    for (const devsim::AreaFile& area : options.areas) {
        devsim::Bytes bytes;
        std::string error;
        if (!LoadArea(area, &bytes, &error)) {
            std::cerr << "vexor-devsim: " << error << "\n";
            return false;
        }
        // Credential and certificate areas under sub 2 go to the secret store instead of the
        // device; every other area is set on the device as given.
        if (area.sub == 2 && (area.sub2 == devsim::SecretStore::kCredentialArea ||
                              area.sub2 == devsim::SecretStore::kCertificateArea)) {
            secrets.SetBlock(area.sub2, std::move(bytes));
            has_secrets = true;
        } else {
            device.SetArea(area.sub, area.sub2, std::move(bytes));
        }
    }
    // The secret store is installed only when at least one of those two areas was loaded.
    if (has_secrets) {
        secrets.RefuseWrites(options.refuseSecrets);
        secrets.Install(device);
        if (!options.secretsOut.empty()) {
            // Captures the options by reference, so they must outlive the device.
            secrets.on_psk = [&options](const devsim::Bytes& record) {
                if (!SaveImage(options.secretsOut + "/psk.bin", record)) {
                    std::cerr << "vexor-devsim: cannot write psk.bin\n";
                }
            };
        }
    }
    envs.refuse_all = options.refuseEnvs;
    envs.Install(device);
    // Every area write is logged; the output path is picked by area, a later match overriding an
    // earlier one, and an empty path means the write is only logged.
    device.on_written = [&options](uint8_t sub, uint8_t sub2, const devsim::Bytes& bytes) {
        std::cerr << "vexor-devsim: area write 4/" << int{sub} << "/" << int{sub2} << ": "
                  << bytes.size() << " bytes\n";
        std::string out;
        if (sub == 1 && sub2 == 0) out = options.packageOut;
        if (sub == devsim::EnvsStore::kSub && sub2 == devsim::EnvsStore::kSub2) {
            out = options.envsOut;
        }
        if (sub == 2 && !options.secretsOut.empty()) {
            if (sub2 == devsim::SecretStore::kCredentialArea)
                out = options.secretsOut + "/creds.bin";
            if (sub2 == devsim::SecretStore::kCertificateArea)
                out = options.secretsOut + "/certs.bin";
        }
        if (!out.empty() && !SaveImage(out, bytes)) {
            std::cerr << "vexor-devsim: cannot write " << out << "\n";
        }
    };
    return true;
}

// Answers the search as the served device until stopped.
void Announce(const devsim::Options& options, uint16_t port) {
    // Names come from the MAC's last two bytes: a MAC ending ab:cd gives instance vdb-ws-abcd
    // (vdb-wss-abcd under TLS) and host sim-abcd; `suffix` holds four hex digits and the
    // terminator.
    const std::array<uint8_t, 6>& mac = *options.device.mac;
    char eui[32];
    std::snprintf(eui, sizeof eui, "eui48=%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%02x%02x", mac[4], mac[5]);
    const bool secure = options.serve == devsim::Options::Serve::kWss;
    devsim::SearchDevice self;
    self.instance = std::string(secure ? "vdb-wss-" : "vdb-ws-") + suffix;
    self.host = std::string("sim-") + suffix;
    self.port = port;
    // bind_address is kept in network order: converted with ntohl for the record, passed as is to
    // inet_ntop for the listen text.
    self.address = ntohl(options.network.bind_address);
    self.txt = {"path=/vdb", eui, "comment=" + options.comment};
    if (!options.device.product.empty()) self.txt.push_back("device=" + options.device.product);
    devsim::ResponderOptions responder = options.responder;
    char address[INET_ADDRSTRLEN] = {};
    in_addr bound{options.network.bind_address};
    inet_ntop(AF_INET, &bound, address, sizeof address);
    responder.listen = {address};
    responder.devices = {self};
    // A responder that fails stops the whole server through g_stop.
    if (devsim::RunResponder(responder, &g_stop) != 0) g_stop = 1;
}

int Serve(const devsim::Options& options) {
    devsim::WsServerConfig config = options.network;
    config.tls = options.serve == devsim::Options::Serve::kWss;
    devsim::WsServer server(config);
    devsim::SecretStore secrets;
    devsim::EnvsStore envs;
    // The server's own profile: it forgets the login of each link that ends.
    devsim::IdentityProfile& identity = server.identity();
    // A restart ends the link once the acknowledgement has left; the next one is served.
    identity.restart = [&server, &identity, &options, reboots = size_t{0}]() mutable {
        if (identity.reboots.size() > reboots) {
            reboots = identity.reboots.size();
            std::cerr << "vexor-devsim: rebooting (mode " << identity.reboots.back() << ")\n";
        } else {
            std::cerr << "vexor-devsim: restarting after a DFU update\n";
            if (!options.dfuOut.empty() &&
                (!SaveImage(options.dfuOut + "/qkfs.bin", identity.dfuQkfs) ||
                 !SaveImage(options.dfuOut + "/firm.bin", identity.dfuFirm))) {
                std::cerr << "vexor-devsim: cannot write the DFU areas to " << options.dfuOut
                          << "\n";
            }
        }
        // Either way the link ends after the reply, and the next link is not served until
        // restartDelayMs has passed.
        server.device().CloseAfterReply();
        server.PauseAfterLink(options.restartDelayMs);
    };
    // restart is set before SetUp, which does not assign it, so it survives the set-up.
    if (!SetUp(options, server.device(), identity, secrets, envs)) return 1;
    // One MCU ID: the one the TLS hint names is the one identify reports (and salts keys with).
    identity.mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
    std::string error;
    if (!server.Start(&error)) {
        std::cerr << "vexor-devsim: " << error << "\n";
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The port is printed only after Start succeeds, so a test can connect as soon as it reads it.
    std::cout << server.port() << std::endl;
    std::thread responder;
    if (options.announce) responder = std::thread(Announce, options, server.port());
    // poll with no descriptors just sleeps up to kIdlePollMs, or less when a signal interrupts it,
    // then the flags are checked.
    while (!g_stop) {
        ::poll(nullptr, 0, kIdlePollMs);
        if (g_drop) {
            g_drop = 0;
            std::cerr << "vexor-devsim: link dropped on SIGUSR1\n";
            server.DropLink();
        }
        if (g_texts) {
            g_texts = 0;
            // The text file is read here, when posting, and the texts are moved into the task that
            // runs with the server's device.
            server.Post([texts = TextsOnDemand(options), &identity](devsim::Device& device) {
                const size_t sent = devsim::SendStreamTexts(device, identity, texts);
                std::cerr << "vexor-devsim: " << sent << " stream texts sent\n";
            });
        }
    }
    // Joining relies on RunResponder returning once g_stop is set.
    if (responder.joinable()) responder.join();
    server.Stop();
    return 0;
}

int Run(const devsim::Options& options) {
    // Search mode only runs the responder; any serve mode other than the terminal goes to Serve.
    CatchToolSignals();  // before anything is printed that a test waits for
    if (options.search) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        return devsim::RunResponder(options.responder, &g_stop);
    }
    if (options.serve != devsim::Options::Serve::kPty) return Serve(options);
    devsim::IdentityProfile identity;
    devsim::Device device;
    devsim::SecretStore secrets;
    devsim::EnvsStore envs;
    bool reboot_due = false;
    // The profile only flags the reboot; the loop carries it out after the read whose handling
    // asked for it, when the reply has been written.
    identity.restart = [&reboot_due] { reboot_due = true; };
    if (!SetUp(options, device, identity, secrets, envs)) return 1;

    UsbPort port(options.serial);
    std::string error;
    if (!port.Open(&error)) {
        std::cerr << "vexor-devsim: " << error << "\n";
        return 1;
    }
    devsim::SerialLine line(device);
    line.faults = options.serial.faults;
    if (options.serial.start_in_bootloader) line.SetMode(devsim::SerialLine::Mode::kBootloader);

    bool closed_by_fault = false;
    uint64_t paused_until = 0;
    // Shared by device and line: writes block up to kWriteTimeoutMs, and a message that cannot be
    // written whole is reported and lost.
    auto write = [&](const devsim::Bytes& message) {
        if (!port.WriteAll(message.data(), message.size(), kWriteTimeoutMs)) {
            std::cerr << "vexor-devsim: the host does not read; " << message.size()
                      << " bytes dropped\n";
        }
    };
    device.send = write;
    line.send = write;
    // Ends the loop after the current pass; Run then returns 0.
    device.close = [&] { closed_by_fault = true; };
    line.new_session = [&identity] { identity.linkLogins = 0; };
    // Leaving the bootloader for the firmware first reports and saves the received image; then the
    // port goes through a restart and the line takes the new mode.
    line.restart = [&](devsim::SerialLine::Mode mode) {
        const bool to_bootloader = mode == devsim::SerialLine::Mode::kBootloader;
        if (!to_bootloader) {
            std::cerr << "vexor-devsim: bootloader image: " << line.image().size()
                      << " bytes, CRC OK\n";
            if (!options.serial.image_out.empty() &&
                !SaveImage(options.serial.image_out, line.image())) {
                std::cerr << "vexor-devsim: cannot write " << options.serial.image_out << "\n";
            }
        }
        std::cerr << "vexor-devsim: restarting into the "
                  << (to_bootloader ? "bootloader" : "firmware") << "\n";
        port.Restart();
        line.SetMode(mode);
    };
    line.drop = [&] {
        std::cerr << "vexor-devsim: port dropped in the middle of the image\n";
        // Removed for good: the port never comes back, and only a stop signal ends the run.
        port.Remove(true);
    };
    // While paused, the descriptor is left out of the poll so input waits in the terminal.
    line.pause_reading = [&](uint32_t ms) { paused_until = NowMs() + ms; };

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::vector<uint8_t> buffer(4096);
    while (!g_stop && !closed_by_fault) {
        if (g_drop) {
            g_drop = 0;
            std::cerr << "vexor-devsim: port removed on SIGUSR1\n";
            port.Remove(true);
        }
        if (g_texts) {
            g_texts = 0;
            const size_t sent = devsim::SendStreamTexts(device, identity, TextsOnDemand(options));
            std::cerr << "vexor-devsim: " << sent << " stream texts sent\n";
        }
        if (!port.Poll(&error)) {
            std::cerr << "vexor-devsim: " << error << "\n";
            return 1;
        }
        // Timers due up to now run before the next deadline is read.
        device.AdvanceTo(NowMs());
        int timeout = kIdlePollMs;
        if (auto due = device.NextDue()) {
            const uint64_t now = NowMs();
            // E.g. now 1200: due at 1300 gives 100 ms, due at 2000 gives kIdlePollMs (250), due at
            // 1100 gives 0.
            timeout =
                *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, kIdlePollMs));
        }
        const bool paused = NowMs() < paused_until;
        // Pending port changes or a pause need checks every kAwayPollMs.
        if (paused || port.changing()) timeout = std::min(timeout, kAwayPollMs);
        struct pollfd pfd {
            paused ? -1 : port.fd(), POLLIN, 0
        };
        const int ready = poll(&pfd, 1, timeout);
        if (ready < 0 && errno != EINTR) {
            std::cerr << "vexor-devsim: poll: " << std::strerror(errno) << "\n";
            return 1;
        }
        // Covers timeouts, interrupted waits and hang-ups without data.
        if (ready <= 0 || !(pfd.revents & POLLIN)) continue;
        const ssize_t n = ::read(pfd.fd, buffer.data(), buffer.size());
        if (n > 0) {
            // Time is advanced again so the line sees current timers when handling the bytes; a
            // read of zero or an error is ignored.
            device.AdvanceTo(NowMs());
            line.Receive(buffer.data(), static_cast<size_t>(n));
        }
        if (reboot_due) {
            // The acknowledgement has gone out; the port goes away and the firmware starts anew.
            reboot_due = false;
            // Unlike a line restart, no image is saved; the firmware starts anew and the count of
            // link logins is reset.
            std::cerr << "vexor-devsim: rebooting\n";
            port.Restart();
            line.SetMode(devsim::SerialLine::Mode::kFirmware);
            identity.linkLogins = 0;
        }
    }
    if (closed_by_fault) std::cerr << "vexor-devsim: closed by the close-after fault\n";
    return 0;
}

}  // namespace

// Exits 2 on a command-line problem, 0 after --help, otherwise with Run's result.
int main(int argc, char** argv) {
    auto parsed = devsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "vexor-devsim: " << *problem << "\nTry 'vexor-devsim --help'.\n";
        return 2;
    }
    const auto& options = std::get<devsim::Options>(parsed);
    if (options.help) {
        std::cout << devsim::HelpText();
        return 0;
    }
    return Run(options);
}
