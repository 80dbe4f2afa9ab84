/*
 * Routes creation, destruction, timers, transport status, serial reads and websocket data through
 * one message procedure. Send picks the active transport or the send hook, and Receive feeds an
 * assembler that hands whole frames to Dispatch. Each request is pushed onto a stack of
 * outstanding requests and waited for while events are dispatched. A reply ends the oldest
 * awaiting request whose key it answers, and handlers reach that request through replyOwner_. Area
 * reads and writes move data in windows through the transfer buffer, and the final reply's total
 * is checked against the counted length.
 */
#include "vexorlib/session/wnd_main.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstring>

#include "platform/core/event_wait.h"
#include "platform/core/work_meter.h"
#include "vexorlib/crypto/secure_zero.h"

Q_LOGGING_CATEGORY(lcSession, "vexor.session")

namespace vexor {

using platform::LPARAM;
using platform::LRESULT;
using platform::UINT;
using platform::WPARAM;

namespace {
constexpr std::int32_t kAreaAbsent = 16;
constexpr std::int32_t kAppAreaEmpty = 20;
}  // namespace

CWndMain::CWndMain() {
    // Creation and teardown run as messages, so they pass through the same procedure as every
    // other event.
    SendMessage(platform::WM_CREATE);
}

CWndMain::~CWndMain() {
    SendMessage(platform::WM_DESTROY);
}

LRESULT CWndMain::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Every message, timer and transport event of the session comes through here.
    const platform::MeteredWork work;
    switch (msg) {
        case platform::WM_CREATE:
            OnCreate();
            return 0;
        case platform::WM_DESTROY:
            OnDestroy();
            return 0;
        case platform::WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_TRANSPORT_STATUS:
            OnTransportStatus(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_SERIAL_EVENT:
            OnSerialEvent();
            return 0;
        case WM_WEBSOCKET_DATA:
            // For a websocket message, wParam carries the data pointer and lParam its length, and
            // a length of zero or less is ignored.
            if (lParam > 0) {
                Receive({reinterpret_cast<const std::uint8_t*>(wParam),
                         static_cast<std::size_t>(lParam)});
            }
            return 0;
        default:
            return 0;
    }
}

void CWndMain::OnCreate() {
    search_ = std::make_unique<CNetSearch>();
    ws_ = std::make_unique<CSocketWS>(this);
    wss_ = std::make_unique<CSocketWSS>(this);
    ws_->UseOnLinkTarget(&onLinkTarget_);
    wss_->UseOnLinkTarget(&onLinkTarget_);
    // As when a USB port goes: a request waiting on a link that has closed gets no reply now,
    // and ends as its time limit would have ended it, without waiting that long.
    ws_->SetLinkClosedHandler([this] {
        if (connectType_ == CONNECT_WS) EndAllWaits(LIBERR_TIMEOUT);
    });
    wss_->SetLinkClosedHandler([this] {
        if (connectType_ == CONNECT_WSS) EndAllWaits(LIBERR_TIMEOUT);
    });
    CreateSerialPort();
    // Reset runs after the transports exist, so it starts from a cleared per-connection state.
    Reset();
    requests_.clear();
    lastError_ = 0;
    timeLimitMs_ = kDefaultTimeLimitMs;
}

void CWndMain::OnDestroy() {
    connectType_ = CONNECT_NONE;
    // The type is set to none before the port is closed and its path forgotten, as CloseUSB also
    // does.
    CloseSerialPort(true);
    serialWatcher_.reset();
    serial_.reset();
    KillTimer(kTimerProbe);
    KillTimer(kTimerIdentify);
    KillTimer(kTimerScanState);
    search_.reset();  // waits for a running search to stop
    ws_.reset();
    wss_.reset();
    transfer_.Release();
    credentialCopy_.Release();
    certificateCopy_.Release();
    consoleText_.fill(0);
    scanList_.clear();
}

// Clears everything that belongs to one connection. The transfer buffer is zeroed plainly, while
// the credential and certificate copies go through SecureClear because they may hold secrets.
void CWndMain::Reset() {
    transfer_.Clear();
    credentialCopy_.SecureClear();
    certificateCopy_.SecureClear();
    assembler_.Reset();
    requestText_.fill(0);
    sequence_.Reset();
    ready_ = false;
    bootloaderMode_ = false;
    transferLength_ = 0;
    bytesSent_ = 0;
    bootloaderState_ = 0;
    credentialCopyRead_ = false;
    certificateCopyRead_ = false;
    loginRequired_ = false;
    ClearSecrets();
    device_ = DeviceIdentity{};
    pendingTexts_.clear();
}

bool CWndMain::IsTransportUp() const {
    // With a send hook installed, the link counts as up whenever any connection type is set.
    if (sendHook_) return connectType_ != CONNECT_NONE;
    switch (connectType_) {
        case CONNECT_WS:
            return ws_->connected();
        case CONNECT_WSS:
            return wss_->connected();
        case CONNECT_USB:
            return IsOpenedUSB();
        default:
            return false;
    }
}

void CWndMain::Disconnect() {
    // Stops a pending identify so it cannot run on a link being closed.
    KillTimer(kTimerIdentify);
    switch (connectType_) {
        case CONNECT_WS:
            ws_->CloseSocket();
            break;
        case CONNECT_WSS:
            SecureTeardown();
            break;
        case CONNECT_USB:
            connectType_ = CONNECT_NONE;
            CloseSerialPort(true);
            break;
        default:
            break;
    }
    // Every branch ends with no connection type, including the websocket close, which does not set
    // it itself.
    connectType_ = CONNECT_NONE;
}

void CWndMain::SecureTeardown() {
    wss_->CloseSecure();
    connectType_ = CONNECT_NONE;
    // The login password (and what was derived from it) belongs to the link just ended.
    SecureZero(wssPassword_.bytes.data(), wssPassword_.bytes.size());
    ClearSecrets();
}

int CWndMain::ConnectWS(const std::string& host, const std::string& path, int port) {
    // An existing connection is refused by returning its nonzero type instead of 0.
    if (connectType_ != CONNECT_NONE) return connectType_;
    connectType_ = CONNECT_WS;
    assembler_.SetMode(FrameAssembler::Mode::Messages);
    ws_->StartConnect(host, path, port);
    return 0;
}

int CWndMain::ConnectWSS(const std::string& host, const std::string& path, int port,
                         std::string_view user, std::string_view password) {
    if (connectType_ != CONNECT_NONE) return connectType_;
    connectType_ = CONNECT_WSS;
    assembler_.SetMode(FrameAssembler::Mode::Messages);
    // The credentials are stored before the connect starts.
    SetLoginCredentials(user, password);
    wss_->StartConnect(host, path, port, user, password);
    return 0;
}

void CWndMain::OnTimer(std::uintptr_t id) {
    switch (id) {
        case kTimerIdentify:
            KillTimer(kTimerIdentify);
            // A failed identify drops the connection.
            if (identifyEnabled_ && !RunIdentify()) Disconnect();
            break;
        case kTimerProbe:
            SendProbe();
            break;
        case kTimerScanState:
            // The poll timer fires once: it is killed here, and ScanStep sets it again while the
            // device still reports scanning.
            KillTimer(kTimerScanState);
            SendScanStatePoll();
            break;
        default:
            break;
    }
}

// USB_READY starts probing every 100 ms and returns without reporting. A websocket at its upgraded
// stage resets and schedules identify in 10 ms, and one at its transport-up stage sends its
// opening request. A USB removal closes the port but keeps its path; that and every other code is
// then reported.
void CWndMain::OnTransportStatus(int code, int stage) {
    switch (code) {
        case DEVSTAT_USB_READY:  // the USB port is open: start probing
            probing_ = true;
            probe_.Start();
            Reset();
            SetTimer(kTimerProbe, 100);
            return;
        case DEVSTAT_USB_REMOVED:  // the port stays the session's until CloseUSB
            CloseSerialPort(false);
            break;
        case DEVSTAT_WS_READY:
        case DEVSTAT_WSS_READY:
            if (stage == kStageUpgraded) {
                Reset();
                SetTimer(kTimerIdentify, 10);
                return;
            }
            if (stage == kStageTransportUp) {
                if (code == DEVSTAT_WS_READY) {
                    ws_->SendOpeningRequest();
                } else {
                    wss_->SendOpeningRequest();
                }
                return;
            }
            break;
        default:
            break;
    }
    ReportStatus(code);
}

void CWndMain::ReportStatus(int code) {
    if (callbacks_.deviceStatus) callbacks_.deviceStatus(code);
}

// The assembler is reset so that no partial frame from the previous mode carries over.
void CWndMain::SetSendHook(SendHook hook, FrameAssembler::Mode receiveMode) {
    sendHook_ = std::move(hook);
    assembler_.SetMode(receiveMode);
    assembler_.Reset();
}

int CWndMain::Send(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    // The hook takes over all sends while any connection type is set.
    if (sendHook_) return connectType_ != CONNECT_NONE ? sendHook_(bytes) : 0;
    switch (connectType_) {
        case CONNECT_WS:
            return ws_->connected() ? ws_->SendFrame(bytes) : 0;
        case CONNECT_WSS:
            return wss_->connected() ? wss_->SendFrame(bytes) : 0;
        case CONNECT_USB:
            return SendSerial(bytes);
        default:
            return 0;
    }
}

void CWndMain::Receive(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    assembler_.Feed(bytes, [this](std::span<const std::uint8_t> frame) { Dispatch(frame); });
}

bool CWndMain::Request(CommandKey key, std::initializer_list<std::span<const std::uint8_t>> frames,
                       std::uint32_t limitMs) {
    return RequestAs(NewRequestId(), key, frames, limitMs);
}

bool CWndMain::RequestAs(std::uint64_t id, CommandKey key,
                         std::initializer_list<std::span<const std::uint8_t>> frames,
                         std::uint32_t limitMs) {
    // The request is pushed before sending so that a reply arriving during the send already finds
    // it.
    requests_.push_back({id, key});
    bool sent = true;
    for (const auto& frame : frames) {
        if (Send(frame) <= 0) {
            sent = false;
            break;
        }
    }
    // The wait dispatches events until a handler ends this request or the limit passes. When
    // sending failed, no wait happens at all.
    const bool answered = sent && platform::WaitWhile([this, id] { return Awaiting(id); }, limitMs);
    // Waits nest strictly: every request started inside this wait has returned by now.
    const OutstandingRequest done = requests_.back();
    requests_.pop_back();
    // A caller reads textAnswered_ after return, since the entry itself is gone.
    textAnswered_ = done.textAnswered;
    // The send error comes first, then the timeout, and otherwise the error a handler left in the
    // entry.
    if (!sent) {
        lastError_ = LIBERR_SEND;
    } else if (!answered) {
        // A reply that turns up later finds no request and is dropped.
        lastError_ = LIBERR_TIMEOUT;
        qCDebug(lcSession) << "no reply to" << key.group << key.sub << key.sub2 << "within"
                           << limitMs << "ms";
    } else {
        lastError_ = done.error;
    }
    return lastError_ == 0;
}

CWndMain::OutstandingRequest* CWndMain::FindRequest(std::uint64_t id) {
    const auto it = std::find_if(requests_.begin(), requests_.end(),
                                 [id](const OutstandingRequest& r) { return r.id == id; });
    return it == requests_.end() ? nullptr : &*it;
}

bool CWndMain::Awaiting(std::uint64_t id) {
    const OutstandingRequest* r = FindRequest(id);
    return r != nullptr && r->awaiting;
}

// Ends the request that owns the reply being dispatched. An error of 0 keeps any error already
// recorded, and a request no longer awaiting is left alone.
void CWndMain::EndWait(int error) {
    OutstandingRequest* r = FindRequest(replyOwner_);
    if (r == nullptr || !r->awaiting) return;
    if (error != 0) r->error = error;
    r->awaiting = false;
}

// Used when a link goes away: every waiting request stops with the same error.
void CWndMain::EndAllWaits(int error) {
    for (auto& r : requests_) {
        if (!r.awaiting) continue;
        r.error = error;
        r.awaiting = false;
    }
}

void CWndMain::MarkTextAnswered() {
    if (OutstandingRequest* r = FindRequest(replyOwner_)) r->textAnswered = true;
}

// Only one transfer runs at a time; one begun inside another's wait is refused, because both would
// share the buffer and the counters.
bool CWndMain::BeginTransfer(Transfer mode) {
    if (transferMode_ != Transfer::None) {
        qCDebug(lcSession) << "a transfer started inside another one's wait was refused";
        lastError_ = LIBERR_SEND;
        return false;
    }
    transferMode_ = mode;
    return true;
}

void CWndMain::EndTransfer() {
    transferMode_ = Transfer::None;
    transferRequest_ = 0;
}

bool CWndMain::EnsureTransferCapacity(std::uint32_t size) {
    if (size > kTransferCap) return false;
    // A transfer waiting further out keeps its bytes.
    transfer_.Grow(size);
    return true;
}

// The command and the first window request go out together. DispatchData stores each data frame
// and asks for another window, and OnAreaReadFinal compares the device's total with
// transferLength_.
bool CWndMain::AreaRead(std::uint8_t sub, std::uint8_t sub2) {
    if (!BeginTransfer(Transfer::Read)) return false;
    transfer_.Clear();
    transferLength_ = 0;
    const CommandKey key{3, sub, sub2};
    const auto command = BuildCommand(sequence_, key);
    const auto window = BuildWindowRequest(sequence_, kAreaWindow);
    transferRequest_ = NewRequestId();
    const bool ok = RequestAs(transferRequest_, key, {command, window}, timeLimitMs_);
    EndTransfer();
    return ok;
}

bool CWndMain::AreaWrite(CommandKey key, std::span<const std::uint8_t> data) {
    // A size or memory problem is reported as LIBERR_TRANSFER for sub 1 and as LIBERR_SEND
    // otherwise.
    const int sizeError = key.sub == 1 ? LIBERR_TRANSFER : LIBERR_SEND;
    if (data.size() > transfer_.capacity()) {
        lastError_ = sizeError;
        return false;
    }
    if (!BeginTransfer(Transfer::Write)) return false;
    transfer_.Clear();
    if (!transfer_.Write(0, data)) {  // no memory for it
        lastError_ = sizeError;
        EndTransfer();
        return false;
    }
    transferLength_ = static_cast<std::uint32_t>(data.size());
    // The device pulls the data by window requests, and bytesSent_ tracks how far it has got.
    bytesSent_ = 0;
    // The certificate area announces its total; the others learn it from the data.
    const auto command =
        key == CommandKey{4, 2, 4}
            ? BuildCommandInt(sequence_, key, static_cast<std::int32_t>(transferLength_))
            : BuildCommand(sequence_, key);
    transferRequest_ = NewRequestId();
    const bool ok = RequestAs(transferRequest_, key, {command}, timeLimitMs_);
    EndTransfer();
    return ok;
}

// ---- dispatch ----

void CWndMain::Dispatch(std::span<const std::uint8_t> bytes) {
    const FrameView frame(bytes);
    switch (frame.type()) {
        case FrameType::Command:
            if (frame.IsCommand()) DispatchReply(frame);
            break;
        case FrameType::Data:
            DispatchData(frame);
            break;
        case FrameType::Output:
            if (callbacks_.output) callbacks_.output(frame.Text().c_str());
            break;
        case FrameType::FirmwareLog:
            if (callbacks_.firmwareLog) callbacks_.firmwareLog(frame.Text().c_str());
            break;
        default:
            break;
    }
}

std::uint64_t CWndMain::AnsweredRequest(CommandKey reply) const {
    // Output switches answer with either sub2; a reboot may be answered as 5/2/6; text commands
    // echo no sub2 of their request.
    const auto answers = [reply](CommandKey asked) {
        if (reply.group != asked.group || reply.sub != asked.sub) return false;
        if (reply.sub2 == asked.sub2) return true;
        const auto isSwitch = [](std::uint8_t s) { return s == 2 || s == 3; };
        // For example, a reply 2/1/3 answers a request 2/1/2.
        if (reply.group == 2 && reply.sub == 1) return isSwitch(reply.sub2) && isSwitch(asked.sub2);
        // For example, a reply 5/2/6 answers a request 5/2/2.
        if (reply.group == 5 && reply.sub == 2) return reply.sub2 == 6 && asked.sub2 == 2;
        return reply.group == 5 && (reply.sub == 3 || reply.sub == 7);
    };
    // The device answers in the order it was asked: the oldest waiting request goes first.
    for (const auto& r : requests_) {
        if (r.awaiting && answers(r.key)) return r.id;
    }
    // A result of 0 means that no awaiting request is answered.
    return 0;
}

void CWndMain::DispatchReply(const FrameView& reply) {
    const CommandKey key = reply.key();
    const std::uint64_t owner = AnsweredRequest(key);
    // Text commands sent without a wait of their own (console reads, scan polls) still expect
    // their replies; the text they answer names their request.
    if (owner == 0 && !HasPendingText(key)) {
        qCDebug(lcSession) << "dropped reply" << key.group << key.sub << key.sub2
                           << "that answers no outstanding request";
        return;
    }
    // The first table entry matching group and sub, and sub2 unless anySub2 is set, handles the
    // reply.
    for (const auto& entry : CommandTable()) {
        if (entry.key.group == key.group && entry.key.sub == key.sub &&
            (entry.anySub2 || entry.key.sub2 == key.sub2)) {
            // A handler's callback may start a request whose replies are handled meanwhile.
            const std::uint64_t outer = replyOwner_;
            replyOwner_ = owner;
            (this->*entry.handler)(reply);
            replyOwner_ = outer;
            return;
        }
    }
    // Not in the table: the request ends by its time limit.
}

void CWndMain::DispatchData(const FrameView& frame) {
    if (frame.IsWindowRequest()) {
        const std::uint16_t window = frame.DataCount();
        // Window requests are served only while a write transfer's request is still awaited.
        if (window == 0 || transferMode_ != Transfer::Write || !Awaiting(transferRequest_)) return;
        // For example, with a length of 1000, 900 bytes already sent and a window of 512, 100
        // bytes go out if kAreaWindow is no smaller.
        const std::uint32_t count =
            std::min<std::uint32_t>({window, transferLength_ - bytesSent_, kAreaWindow});
        const auto data = BuildDataFrame(
            sequence_, std::span<const std::uint8_t>(transfer_.data() + bytesSent_, count));
        // On a failed send bytesSent_ stays unchanged and no progress is reported.
        if (Send(data) <= 0) return;
        bytesSent_ += count;
        // Progress reports the running total of bytes sent, not the size of this frame.
        if (callbacks_.progress) callbacks_.progress(static_cast<int>(bytesSent_));
        return;
    }
    const auto data = frame.Data();
    if (!data || data->empty() || transferMode_ != Transfer::Read || !Awaiting(transferRequest_)) {
        return;
    }
    // Data past the buffer's capacity (or that no memory could be had for) is neither stored nor
    // counted; the final total then disagrees.
    if (transfer_.Write(transferLength_, *data)) {
        transferLength_ += static_cast<std::uint32_t>(data->size());
    }
    // Each data frame is answered with a new window request even when it was not stored, so the
    // device keeps sending until its final reply.
    Send(BuildWindowRequest(sequence_, kAreaWindow));
}

void CWndMain::OnAck(const FrameView&) {
    EndWait(0);
}

void CWndMain::OnAreaReadFinal(const FrameView& reply) {
    const auto total = reply.IntParameter(0);
    // A final reply without an integer total ends the wait as a success.
    if (!total) return EndWait(0);
    const CommandKey key = reply.key();
    const bool matches = static_cast<std::uint32_t>(*total) == transferLength_;
    // For the application block, a flagged total of kAppAreaEmpty or kAreaAbsent, or an unflagged
    // reply, ends with success whatever the count. Only another flagged total that differs gives
    // LIBERR_LENGTH.
    if (key.sub == 2 && key.sub2 == 6) {
        // The application block's reply is only checked when flagged with a real total.
        const bool checked =
            reply.HasErrorFlag() && *total != kAreaAbsent && *total != kAppAreaEmpty;
        return EndWait(checked && !matches ? LIBERR_LENGTH : 0);
    }
    if (key.sub == 2) {
        // A flagged kAreaAbsent total is accepted even though nothing was read.
        if (reply.HasErrorFlag() && *total == kAreaAbsent) return EndWait(0);  // area absent
        return EndWait(matches ? 0 : LIBERR_LENGTH);
    }
    // Device and package information: decoded by identify when complete, never an error.
    return EndWait(0);
}

void CWndMain::OnAreaWriteFinal(const FrameView& reply) {
    const auto total = reply.IntParameter(0);
    if (!total) return EndWait(0);
    const bool matches = static_cast<std::uint32_t>(*total) == transferLength_;
    // A mismatched total is LIBERR_TRANSFER for sub 1 and LIBERR_SEND otherwise, matching the size
    // errors in AreaWrite.
    EndWait(matches ? 0 : (reply.key().sub == 1 ? LIBERR_TRANSFER : LIBERR_SEND));
}

}  // namespace vexor
