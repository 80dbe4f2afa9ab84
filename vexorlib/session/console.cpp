// The device's two console channels. Opening and reading are chains of text commands driven by
// the replies: ConsoleOpen waits once for its three exchanges, ConsoleRead does not wait at all
// and hands the text to the console callback.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/tick_count.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

bool ValidChannel(int channel) {
    return channel == 0 || channel == 1;
}

}  // namespace

int CWndMain::ConsoleChannelOf(std::string_view sent) const {
    for (int c = 0; c < 2; ++c) {
        const std::string_view name = device_.consoleDevice[c].view();
        if (name.empty() || !sent.starts_with(name)) continue;
        // "tty" must not take the replies of "tty1": the name ends at a space or the text's end.
        if (sent.size() == name.size() || sent[name.size()] == ' ') return c;
    }
    return -1;
}

bool CWndMain::ConsoleOpen(int channel) {
    if (!ValidChannel(channel) || device_.consoleDevice[channel].empty()) return false;
    const std::string name(device_.consoleDevice[channel].view());
    return TextRequest({5, 3, 0}, name + " open", timeLimitMs_);
}

bool CWndMain::ConsoleSend(int channel, std::string_view text) {
    if (!ValidChannel(channel) || device_.consoleDevice[channel].empty()) return false;
    const std::string command = std::string(device_.consoleDevice[channel].view()) + " write";
    const auto data = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto frame = BuildTextWithData(sequence_, command, data);
    if (frame.empty()) {  // more than one frame of 512 bytes holds
        lastError_ = LIBERR_SEND;
        return false;
    }
    // The request text is the command, a space and the data; the reply is matched by the command.
    const std::string requestText = command + ' ' + std::string(text);
    const std::uint64_t id = NewRequestId();
    RememberText({5, 3, 0}, requestText, id);
    const bool ok = RequestAs(id, {5, 3, 0}, {frame}, timeLimitMs_);
    if (!ok) ForgetTexts(id, requestText);
    return ok;
}

bool CWndMain::ConsoleRead(int channel) {
    std::fill(consoleText_.begin(), consoleText_.end(), 0);
    if (!ValidChannel(channel) || device_.consoleDevice[channel].empty()) return true;
    SendTextCommand(
        {5, 3, 0}, std::string(device_.consoleDevice[channel].view()) + " ioctl get state peer", 0);
    return true;
}

bool CWndMain::ConsoleClose(int channel) {
    if (!ValidChannel(channel) || device_.consoleDevice[channel].empty()) return false;
    const std::string name(device_.consoleDevice[channel].view());
    return TextRequest({5, 3, 0}, name + " ioctl set state 0", timeLimitMs_);
}

bool CWndMain::ConsoleStep(int channel, std::string_view sent, const FrameView& reply) {
    const std::string name(device_.consoleDevice[channel].view());
    const std::string_view rest = sent.substr(name.size());
    const auto p = reply.Parameter(0);
    if (rest == " open") {
        SendTextCommand({5, 3, 0}, name + " ioctl set rxlen 0", replyOwner_);
    } else if (rest.starts_with(" ioctl set rxlen")) {
        SendTextCommand({5, 3, 0}, name + " ioctl set state 1", replyOwner_);
    } else if (rest.starts_with(" ioctl set state 1") || rest.starts_with(" ioctl set state 0")) {
        EndTextWait(0);
    } else if (rest.starts_with(" ioctl get state peer")) {
        const auto waiting = p ? p->AsInt32() : std::nullopt;
        if (waiting && *waiting == 0) {
            if (callbacks_.console) callbacks_.console("");
        } else {
            SendTextCommand({5, 3, 0}, name + " read " + std::to_string(device_.consoleReadSize),
                            replyOwner_);
        }
    } else if (rest.starts_with(" write")) {
        EndTextWait(0);
    } else if (rest.starts_with(" read")) {
        if (p && (p->type == ValueType::Binary || p->type == ValueType::Text)) {
            const std::string text = p->AsText();
            if (!text.empty()) {
                std::fill(consoleText_.begin(), consoleText_.end(), 0);
                std::copy_n(text.begin(), std::min(text.size(), consoleText_.size() - 1),
                            consoleText_.begin());
            }
        }
        if (callbacks_.console) callbacks_.console(consoleText_.data());
    } else {
        return false;
    }
    return true;
}

}  // namespace vexor
