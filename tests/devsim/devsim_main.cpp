// vexor-devsim: the simulated device on a pseudo-terminal. See --help.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/devsim/command_line.h"
#include "tests/devsim/device.h"
#include "tests/devsim/identity_profile.h"
#include "tests/devsim/pty_port.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

constexpr int kWriteTimeoutMs = 2000;
constexpr int kIdlePollMs = 250;  // how soon a stop signal is noticed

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

uint64_t NowMs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

int Run(const devsim::Options& options) {
    // An open device: it answers identify, the status queries, the consoles and the WLAN scan.
    devsim::IdentityProfile identity;
    devsim::Device device;
    devsim::InstallIdentityHandlers(device, identity);
    device.faults = options.faults;
    for (const devsim::AreaFile& area : options.areas) {
        devsim::Bytes bytes;
        std::string error;
        if (!LoadArea(area, &bytes, &error)) {
            std::cerr << "vexor-devsim: " << error << "\n";
            return 1;
        }
        device.SetArea(area.sub, area.sub2, std::move(bytes));
    }

    devsim::PtyPort port;
    std::string error;
    if (!port.Open(&error)) {
        std::cerr << "vexor-devsim: " << error << "\n";
        return 1;
    }
    bool closed_by_fault = false;
    device.send = [&](devsim::Bytes message) {
        if (!port.WriteAll(message.data(), message.size(), kWriteTimeoutMs)) {
            std::cerr << "vexor-devsim: the host does not read; " << message.size()
                      << " bytes dropped\n";
        }
    };
    device.close = [&] { closed_by_fault = true; };
    device.on_written = [](uint8_t sub, uint8_t sub2, const devsim::Bytes& bytes) {
        std::cerr << "vexor-devsim: area write 4/" << int{sub} << "/" << int{sub2} << ": "
                  << bytes.size() << " bytes\n";
    };

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::cout << port.path() << std::endl;

    std::vector<uint8_t> buffer(4096);
    while (!g_stop && !closed_by_fault) {
        device.AdvanceTo(NowMs());
        int timeout = kIdlePollMs;
        if (auto due = device.NextDue()) {
            const uint64_t now = NowMs();
            timeout =
                *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, kIdlePollMs));
        }
        struct pollfd pfd {
            port.fd(), POLLIN, 0
        };
        const int ready = poll(&pfd, 1, timeout);
        if (ready < 0 && errno != EINTR) {
            std::cerr << "vexor-devsim: poll: " << std::strerror(errno) << "\n";
            return 1;
        }
        if (ready <= 0 || !(pfd.revents & POLLIN)) continue;
        const ssize_t n = ::read(port.fd(), buffer.data(), buffer.size());
        if (n > 0) {
            device.AdvanceTo(NowMs());
            device.Receive(buffer.data(), static_cast<size_t>(n));
        }
    }
    if (closed_by_fault) std::cerr << "vexor-devsim: closed by the close-after fault\n";
    return 0;
}

}  // namespace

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
