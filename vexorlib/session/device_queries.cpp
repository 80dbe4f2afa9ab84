// Live status queries, the output and firmware-log stream switches, and the reboot.
#include <cinttypes>
#include <cstdio>

#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

// The run state that OnRunState must report, checked in StopApplication.
constexpr int kApplicationRunning = 1;

}  // namespace

bool CWndMain::QueryUptime() {
    // True only when the request succeeded and OnUptime found a valid, non-negative count.
    return SimpleRequest({5, 1, 0}) && textAnswered_;
}

void CWndMain::OnUptime(const FrameView& reply) {
    const auto p = reply.Parameter(0);
    const auto ms = p ? p->AsInt64() : std::nullopt;
    if (ms && *ms >= 0) {
        // Example: 93784000 ms gives s = 93784, 1 day, 2 hours, 3 minutes and 4 seconds, so the
        // text is "1days / 02:03:04".
        const std::int64_t s = *ms / 1000;
        const std::int64_t days = s / 86400;
        const auto hours = static_cast<int>(s / 3600 - 24 * days);
        const auto minutes = static_cast<int>(s / 60 - 60 * (s / 3600));
        const auto seconds = static_cast<int>(s - 60 * (s / 60));
        char text[64];
        std::snprintf(text, sizeof text, "%" PRId64 "days / %02d:%02d:%02d", days, hours, minutes,
                      seconds);
        device_.uptime.Set(text);
        MarkTextAnswered();
    }
    // The wait always ends with 0, but a missing or negative value leaves textAnswered_ unset, so
    // QueryUptime returns false.
    EndWait(0);
}

bool CWndMain::QueryNetText(NetText which) {
    // Uses net0 when the wired LAN is usable, otherwise net1.
    const char* net = device_.lanUsable ? "mmap/net0" : "mmap/net1";
    // Any value other than Ipv4, Subnet or Gateway asks for nsaddr.
    const char* what = which == NetText::Ipv4      ? "ipaddr"
                       : which == NetText::Subnet  ? "netmask"
                       : which == NetText::Gateway ? "gwaddr"
                                                   : "nsaddr";
    const std::string text = std::string(net) + " ioctl get " + what;
    return TextRequest({5, 3, 0}, text, timeLimitMs_) && textAnswered_;
}

bool CWndMain::QuerySsid() {
    if (!device_.wlanUsable) return false;
    return TextRequest({5, 3, 0}, "mmap/net1 ioctl get ssid", timeLimitMs_) && textAnswered_;
}

bool CWndMain::SwitchStream(std::uint8_t sub2, bool on) {
    const CommandKey key{2, 1, sub2};
    return Request(key, BuildCommandInt(sequence_, key, on ? 1 : 0));
}

void CWndMain::OnRunState(const FrameView& reply) {
    // Two integers: the second is the run state.
    const auto first = reply.Parameter(0);
    const auto second = reply.Parameter(1);
    // The big-endian length at bytes 6–7 of the header must be 16, and both parameters must be
    // ints.
    const std::size_t declared =
        reply.bytes().size() >= kCommandHeaderSize ? ReadBE16(reply.bytes().data() + 6) : 0;
    if (declared != 16 || !first || !first->AsInt32() || !second || !second->AsInt32()) {
        return EndWait(LIBERR_TRANSFER);
    }
    runState_ = *second->AsInt32();
    EndWait(0);
}

bool CWndMain::StopApplication() {
    // Reset first so that a state left from an earlier reply cannot pass the check.
    runState_ = -1;
    if (!Request({1, 5, 1}, BuildCommandInt(sequence_, {1, 5, 1}, 0))) return false;
    // If the first query already reports the application running, return true. Otherwise send
    // 2/2/1 with 1,1, query again and require state 1 before unloading with "pxm unload *".
    if (runState_ == kApplicationRunning) return true;
    if (!Request({2, 2, 1}, BuildCommandInt2(sequence_, {2, 2, 1}, 1, 1))) return false;
    if (!Request({1, 5, 1}, BuildCommandInt(sequence_, {1, 5, 1}, 0))) return false;
    if (runState_ != kApplicationRunning) {
        lastError_ = LIBERR_TRANSFER;
        return false;
    }
    return TextRequest({5, 7, 0}, "pxm unload *", timeLimitMs_);
}

bool CWndMain::Reboot(int mode) {
    // The reboot is sent only after StopApplication succeeds; mode goes out as the int parameter
    // of 5/2/2.
    if (!StopApplication()) return false;
    return Request({5, 2, 2}, BuildCommandInt(sequence_, {5, 2, 2}, mode));
}

}  // namespace vexor
