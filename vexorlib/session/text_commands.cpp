// Text commands (5/3/x, 5/7/x, and the setting keys 1/4/0) carry no request identity in their
// replies. Every text sent is remembered in order, and each reply is matched with the oldest text
// still unanswered, so a console read's reply cannot be taken for a write's sent meanwhile.
#include <QLoggingCategory>
#include <algorithm>

#include "platform/core/tick_count.h"
#include "vexorlib/session/wnd_main.h"

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace vexor {
namespace {

// Texts that wait longer than the longest wait are taken as never answered.
constexpr std::uint32_t kPendingTextExpiryMs = kWlanScanTimeLimitMs;
constexpr std::size_t kMaxPendingTexts = 32;

bool IsChainKind(CommandKey key) {
    return key.group == 5 && (key.sub == 3 || key.sub == 7);
}

// Replies to 5/3/x and 5/7/x answer any sub2; the others answer their own command.
bool SameKind(CommandKey sent, CommandKey reply) {
    if (IsChainKind(sent) || IsChainKind(reply)) {
        return sent.group == reply.group && sent.sub == reply.sub;
    }
    return sent == reply;
}

}  // namespace

void CWndMain::RememberText(CommandKey key, std::string_view text, std::uint64_t owner) {
    requestText_.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), requestText_.size() - 1), requestText_.begin());
    if (pendingTexts_.size() >= kMaxPendingTexts) pendingTexts_.pop_front();
    pendingTexts_.push_back({key, std::string(text), platform::TickCount(), owner});
}

int CWndMain::SendTextCommand(CommandKey key, std::string_view text, std::uint64_t owner) {
    RememberText(key, text, owner);
    const int sent = Send(BuildTextCommand(sequence_, key, text));
    if (sent <= 0) pendingTexts_.pop_back();
    return sent;
}

bool CWndMain::TextRequest(CommandKey key, std::string_view text, std::uint32_t limitMs) {
    const std::uint64_t id = NewRequestId();
    RememberText(key, text, id);
    const bool ok = RequestAs(id, key, {BuildTextCommand(sequence_, key, text)}, limitMs);
    if (!ok) ForgetTexts(id, text);
    return ok;
}

void CWndMain::ForgetTexts(std::uint64_t owner, std::string_view text) {
    if (lastError_ == LIBERR_SEND) {
        // Unsent, or answered with a refusal that already took the text off the list.
        if (!pendingTexts_.empty() && pendingTexts_.back().owner == owner &&
            pendingTexts_.back().text == text) {
            pendingTexts_.pop_back();
        }
    } else if (lastError_ == LIBERR_TIMEOUT) {
        // What this chain left outstanding is lost; a late reply must not be taken for the next
        // text. Texts of requests still waiting further out stay theirs.
        std::erase_if(pendingTexts_,
                      [&](const PendingText& p) { return p.owner == owner || !Awaiting(p.owner); });
        requestText_.fill(0);
    }
}

bool CWndMain::HasPendingText(CommandKey reply) const {
    const std::uint32_t now = platform::TickCount();
    return std::any_of(pendingTexts_.begin(), pendingTexts_.end(), [&](const PendingText& p) {
        return SameKind(p.key, reply) && now - p.sentAt <= kPendingTextExpiryMs;
    });
}

std::optional<std::string> CWndMain::TakePendingText(CommandKey reply) {
    const std::uint32_t now = platform::TickCount();
    while (!pendingTexts_.empty() && now - pendingTexts_.front().sentAt > kPendingTextExpiryMs) {
        pendingTexts_.pop_front();
    }
    const auto it = std::find_if(pendingTexts_.begin(), pendingTexts_.end(),
                                 [&](const PendingText& p) { return SameKind(p.key, reply); });
    // Not found: sent outside this bookkeeping, with a wait of its own, which the reply's key
    // named.
    if (it == pendingTexts_.end()) return std::nullopt;
    replyOwner_ = it->owner;
    std::string text = std::move(it->text);
    pendingTexts_.erase(it);
    return text;
}

void CWndMain::EndTextWait(int error) {
    // Only a wait for a text command ends here, and only by its own chain: a console read's
    // replies may arrive while a write waits.
    const OutstandingRequest* r = FindRequest(replyOwner_);
    if (r != nullptr && (IsChainKind(r->key) || r->key == CommandKey{1, 4, 0})) EndWait(error);
}

void CWndMain::OnTextReply(const FrameView& reply) {
    const auto taken = TakePendingText(reply.key());
    const std::string sent = taken ? *taken : std::string(requestText_.data());
    requestText_.fill(0);
    if (reply.HasErrorFlag()) {
        // Refused: the asked-for text stays empty. A scan ends with what it has so far.
        if (scanning_ &&
            (sent.starts_with("mmap/net1 ioctl scan ") || sent == "mmap/net1 ioctl get mode")) {
            return EndScan(0);
        }
        return EndTextWait(0);
    }
    const auto p = reply.Parameter(0);
    if (!p) return;
    if (ScanStep(sent, reply)) return;
    if (p->type == ValueType::Binary || p->type == ValueType::Text) {
        const std::string text = p->AsText();
        static constexpr struct {
            const char* what;
            NetText field;
        } kNetTexts[] = {{"ipaddr", NetText::Ipv4},
                         {"netmask", NetText::Subnet},
                         {"gwaddr", NetText::Gateway},
                         {"nsaddr", NetText::Dns}};
        for (const char* net : {"mmap/net0 ioctl get ", "mmap/net1 ioctl get "}) {
            for (const auto& t : kNetTexts) {
                if (sent != std::string(net) + t.what) continue;
                switch (t.field) {
                    case NetText::Ipv4:
                        device_.ipv4.Set(text);
                        break;
                    case NetText::Subnet:
                        device_.subnet.Set(text);
                        break;
                    case NetText::Gateway:
                        device_.gateway.Set(text);
                        break;
                    case NetText::Dns:
                        device_.dns.Set(text);
                        break;
                }
                MarkTextAnswered();
                return EndTextWait(0);
            }
        }
        if (sent == "mmap/net1 ioctl get ssid") {
            device_.ssid.Set(text);
            MarkTextAnswered();
            return EndTextWait(0);
        }
    }
    if (p->type == ValueType::Binary || p->type == ValueType::Text || p->type == ValueType::Int32) {
        const int channel = ConsoleChannelOf(sent);
        if (channel >= 0) ConsoleStep(channel, sent, reply);
    }
}

void CWndMain::OnServiceTextReply(const FrameView& reply) {
    const auto taken = TakePendingText(reply.key());
    const std::string sent = taken ? *taken : std::string(requestText_.data());
    requestText_.fill(0);
    if (DfuStep(sent, reply)) return;
    const auto p = reply.Parameter(0);
    if (sent == "dfu version" && p && !reply.HasErrorFlag() &&
        (p->type == ValueType::Text || p->type == ValueType::Binary)) {
        device_.dfuVersion.Set(p->AsText());
    }
    // "cps get 0 src", "pxm unload *" and the rest: the reply only ends the wait.
    EndTextWait(0);
}

}  // namespace vexor
