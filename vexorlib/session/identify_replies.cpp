// Reply handlers of the identify sequence. Each stores what its reply carries, checked against
// the bytes that arrived, and ends the wait.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

// Access states compared in OnAccessState: 4 ends the wait with LIBERR_ACCESS and reports access
// denied; 18 only sets loginRequired_.
constexpr int kAccessDenied = 4;
constexpr int kAccessLoginRequired = 18;
// A protocol version whose second byte is above 3 ends the access wait with LIBERR_PROTOCOL.
constexpr std::uint8_t kNewestProtocol = 3;
constexpr std::size_t kDeviceBlockSize = 20;
// Used by OnLargestPayload: a payload of 100 gives max(100,128)-8 = 120, one of 500 gives 492, and
// no value gives 120; the result is then capped by the console text buffer.
constexpr std::size_t kMinConsoleRead = 128;
constexpr std::size_t kConsoleReadHeadroom = 8;
constexpr std::uint32_t kDefaultConsoleRead = 120;

std::optional<Param> First(const FrameView& reply) {
    return reply.Parameter(0);
}

// Binary value of at least `size` bytes.
std::optional<std::span<const std::uint8_t>> Binary(const FrameView& reply, std::size_t size) {
    const auto p = First(reply);
    // Null when the parameter is missing, is not binary, or is shorter than size; a longer value
    // comes back whole.
    if (!p || p->type != ValueType::Binary || p->value.size() < size) return std::nullopt;
    return p->value;
}

// "1", "0", "" ...: set when the value is present and its leading decimal number is not zero.
bool LeadingNumberSet(const std::optional<std::string>& value) {
    if (!value) return false;
    long number = 0;
    // Leading spaces and tabs are skipped; when no digits follow, from_chars leaves number at 0,
    // so "", "abc" and "0" give false while " 12x" gives true.
    const char* first = value->data();
    while (first != value->data() + value->size() && (*first == ' ' || *first == '\t')) ++first;
    std::from_chars(first, value->data() + value->size(), number);
    return number != 0;
}

}  // namespace

void CWndMain::OnAccessState(const FrameView& reply) {
    const auto p = First(reply);
    if (p && p->type == ValueType::Binary) {
        // Copies at most the field's size and zeroes the rest; this binary form never sets
        // loginRequired_.
        const std::size_t n = std::min(p->value.size(), device_.protocolVersion.size());
        device_.protocolVersion.fill(0);
        std::copy_n(p->value.begin(), n, device_.protocolVersion.begin());
        return EndWait(n >= 2 && p->value[1] > kNewestProtocol ? LIBERR_PROTOCOL : 0);
    }
    // A missing or non-integer state matches neither constant, so the wait ends with 0.
    const auto state = p ? p->AsInt32() : std::nullopt;
    if (state == kAccessDenied) {
        EndWait(LIBERR_ACCESS);
        SendMessage(WM_TRANSPORT_STATUS, DEVSTAT_ACCESS_DENIED, 0);
        return;
    }
    if (state == kAccessLoginRequired) loginRequired_ = true;
    EndWait(0);
}

void CWndMain::OnMcuId(const FrameView& reply) {
    // Fewer than kMcuIdSize bytes leave the stored ID as it was; the wait ends with 0 either way.
    if (const auto v = Binary(reply, kMcuIdSize)) {
        std::copy_n(v->begin(), kMcuIdSize, device_.mcuId.begin());
    }
    EndWait(0);
}

void CWndMain::OnMac(const FrameView& reply) {
    if (const auto v = Binary(reply, kMacSize))
        std::copy_n(v->begin(), kMacSize, device_.mac.begin());
    EndWait(0);
}

// Reads the user table one slot per reply: ReadUserTable asks for index 0, and each binary reply
// asks for the next index while the same wait stays open.
void CWndMain::OnUserEntry(const FrameView& reply) {
    const std::uint32_t index = device_.userReadIndex;
    const auto p = First(reply);
    if (p && p->type == ValueType::Binary && index < kUserCount) {
        UserInfo& user = device_.users[index];
        // A short reply leaves the rest of the entry zero, a long one is cut to the entry's size,
        // and the name is always terminated.
        std::memset(&user, 0, sizeof user);
        std::memcpy(&user, p->value.data(), std::min(p->value.size(), sizeof user));
        user.name[sizeof user.name - 1] = 0;
        // loggedInUser is set only here and reset to -1 only when the very first entry is absent.
        if (user.flags & USERINFO_LOGGED_IN) device_.loggedInUser = static_cast<int>(index);
        if (index + 1 < kUserCount) {
            device_.userReadIndex = index + 1;
            const auto next =
                BuildCommandInt(sequence_, {1, 2, 6}, static_cast<std::int32_t>(index + 1));
            // Returning without EndWait keeps the wait open for the next entry's reply.
            if (Send(next) > 0) return;  // the wait goes on
            return EndWait(LIBERR_SEND);
        }
        return EndWait(0);
    }
    // No such user: the table ends here.
    if (index == 0) device_.loggedInUser = -1;
    EndWait(0);
}

void CWndMain::OnBufferSize(const FrameView& reply) {
    if (reply.HasErrorFlag()) return EndWait(LIBERR_BUFFER_INFO);
    const auto size = reply.IntParameter(0);
    // The buffer only grows; an absent, zero or negative size leaves it unchanged.
    if (size && *size > 0 && static_cast<std::uint32_t>(*size) > transferCapacity()) {
        // Beyond the cap the buffer stays as it is; larger areas are then cut, and reported.
        EnsureTransferCapacity(static_cast<std::uint32_t>(*size));
    }
    EndWait(0);
}

void CWndMain::OnDeviceBlock(const FrameView& reply) {
    // An error flag with no integer parameter still ends the wait with 0.
    if (reply.HasErrorFlag() && reply.IntParameter(0)) return EndWait(LIBERR_DEVICE_INFO);
    Binary(reply, kDeviceBlockSize);  // accepted; nothing of it is kept
    EndWait(0);
}

void CWndMain::OnKey(const FrameView& reply) {
    const auto p = First(reply);
    // A non-binary reply leaves key_ and keyValid_ as they were.
    if (p && p->type == ValueType::Binary) {
        key_.fill(0);
        std::copy_n(p->value.begin(), std::min(p->value.size(), key_.size()), key_.begin());
        keyValid_ = true;
    }
    EndWait(0);
}

void CWndMain::OnLargestPayload(const FrameView& reply) {
    const auto v = reply.IntParameter(0);
    device_.consoleReadSize =
        v ? static_cast<std::uint32_t>(std::max<std::int64_t>(*v, kMinConsoleRead) -
                                       kConsoleReadHeadroom)
          : kDefaultConsoleRead;
    // Never more than one console text buffer holds.
    device_.consoleReadSize = std::min<std::uint32_t>(
        device_.consoleReadSize, static_cast<std::uint32_t>(consoleText_.size() - 1));
    EndWait(0);
}

void CWndMain::OnInfoAreaFinal(const FrameView& reply) {
    // ReadInformationAreas clears this flag before each area and decodes only when the announced
    // total equals the bytes collected; a missing or negative total leaves it false.
    const auto total = reply.IntParameter(0);
    infoAreaComplete_ =
        total && *total >= 0 && static_cast<std::uint32_t>(*total) == transferLength_;
    EndWait(0);
}

void CWndMain::OnSettingKey(const FrameView& reply) {
    // The reply carries no key text, so the text is recovered from the pending list.
    const auto sent = TakePendingText(reply.key());
    requestText_.fill(0);
    const auto p = First(reply);
    std::optional<std::string> value;
    // A refused or non-text reply leaves value empty: the flags become false and text fields stay
    // as they were.
    if (p && p->type == ValueType::Text && !reply.HasErrorFlag()) {
        value = p->AsText();
    }
    // With no pending text the key is empty, matches no branch, and the wait just ends.
    const std::string_view key = sent ? std::string_view(*sent) : std::string_view();
    if (key == "init_net0") {
        device_.lanUsable = LeadingNumberSet(value);
    } else if (key == "init_net1") {
        device_.wlanUsable = LeadingNumberSet(value);
    } else if (key == "init_pkg") {
        device_.pkgPresent = LeadingNumberSet(value);
    } else if (key == "init_ip6") {
        device_.ipv6Usable = LeadingNumberSet(value);
    } else if (key == "vdb_console0_dev" || key == "vdb_console1_dev") {
        // key[11] is the digit after "vdb_console", giving slot 0 or 1.
        if (value) device_.consoleDevice[key[11] - '0'].Set(*value);
    } else if (key.starts_with("vdb_console_cmd")) {
        unsigned index = 0;
        // 15 is the length of "vdb_console_cmd": "vdb_console_cmd3_name" gives index 3 and suffix
        // "_name"; no digits or an index beyond the table drops the value.
        const auto rest = key.substr(15);
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
        const std::string_view suffix(end, rest.data() + rest.size() - end);
        if (value && ec == std::errc() && index < kConsoleCommandCount) {
            if (suffix == "_name") device_.consoleCommands[index].name.Set(*value);
            if (suffix == "_line") device_.consoleCommands[index].line.Set(*value);
        }
    } else if (key == "mdns_host_name") {
        if (value) {
            char macTail[7];
            // The MAC's last three bytes as six lower-case hex digits, e.g. 0a 1b 2c gives
            // "0a1b2c".
            std::snprintf(macTail, sizeof macTail, "%02x%02x%02x", device_.mac[3], device_.mac[4],
                          device_.mac[5]);
            std::string host = *value;
            // Each 8-character "$emac_id" becomes 6 characters, and the search resumes just past
            // them: "dev-$emac_id" becomes "dev-0a1b2c".
            for (auto at = host.find("$emac_id"); at != std::string::npos;
                 at = host.find("$emac_id", at + 6)) {
                host.replace(at, 8, macTail);
            }
            device_.hostName.Set(host);
        }
    }
    // Every key, including unknown and refused ones, ends the wait with 0.
    EndWait(0);
}

}  // namespace vexor
