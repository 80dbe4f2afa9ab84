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

int CWndMain::SendTextCommand(CommandKey key, std::string_view text, bool waited) {
    requestText_.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), requestText_.size() - 1), requestText_.begin());
    if (pendingTexts_.size() >= kMaxPendingTexts) pendingTexts_.pop_front();
    pendingTexts_.push_back({key, std::string(text), platform::TickCount(), waited});
    const int sent = Send(BuildTextCommand(sequence_, key, text));
    if (sent <= 0) pendingTexts_.pop_back();
    return sent;
}

bool CWndMain::TextRequest(CommandKey key, std::string_view text, std::uint32_t limitMs) {
    requestText_.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), requestText_.size() - 1), requestText_.begin());
    if (pendingTexts_.size() >= kMaxPendingTexts) pendingTexts_.pop_front();
    pendingTexts_.push_back({key, std::string(text), platform::TickCount(), true});
    const bool ok = Request(key, {BuildTextCommand(sequence_, key, text)}, limitMs);
    if (lastError_ == LIBERR_SEND) {
        // Unsent, or answered with a refusal that already took the text off the list.
        if (!pendingTexts_.empty() && pendingTexts_.back().text == text) pendingTexts_.pop_back();
    } else if (lastError_ == LIBERR_TIMEOUT) {
        // Whatever was outstanding is lost; a late reply must not be taken for the next text.
        pendingTexts_.clear();
        requestText_.fill(0);
    }
    return ok;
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
    if (it == pendingTexts_.end()) {
        replyWaited_ = true;  // sent outside this bookkeeping, with a wait of its own
        return std::nullopt;
    }
    replyWaited_ = it->waited;
    std::string text = std::move(it->text);
    pendingTexts_.erase(it);
    return text;
}

void CWndMain::EndTextWait(int error) {
    // Only a wait for a text command ends here, and only by its own chain: a console read's
    // replies may arrive while a write waits.
    if (replyWaited_ && awaitingReply_ &&
        (IsChainKind(pending_) || pending_ == CommandKey{1, 4, 0})) {
        EndWait(error);
    }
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
                textAnswered_ = true;
                return EndTextWait(0);
            }
        }
        if (sent == "mmap/net1 ioctl get ssid") {
            device_.ssid.Set(text);
            textAnswered_ = true;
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
