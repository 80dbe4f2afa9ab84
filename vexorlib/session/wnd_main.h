#pragma once
// The device session: one per process, living on the thread that first called an export. It
// receives its transports' data and status as messages, runs the request/reply protocol with the
// device and keeps what identify learnt about it.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/message_window.h"
#include "platform/core/serial_path_watcher.h"
#include "platform/core/serial_port.h"
#include "vexorlib.h"
#include "vexorlib/frames/frame_assembler.h"
#include "vexorlib/frames/frame_builder.h"
#include "vexorlib/frames/frame_reader.h"
#include "vexorlib/search/net_search.h"
#include "vexorlib/session/bounded_buffer.h"
#include "vexorlib/session/device_identity.h"
#include "vexorlib/session/session_messages.h"
#include "vexorlib/usb/bootloader_lines.h"
#include "vexorlib/usb/bootloader_upgrade.h"
#include "vexorlib/usb/usb_probe.h"
#include "vexorlib/websocket/socket_ws.h"
#include "vexorlib/websocket/socket_wss.h"

namespace vexor {

class CWndMain : public platform::MessageWindow {
    Q_OBJECT
  public:
    // The transfer buffer's capacity starts at this size and grows, when the device reports a
    // larger buffer, up to the cap; memory is taken only as transfers fill it.
    static constexpr std::uint32_t kTransferInitial = 1u << 20;
    static constexpr std::uint32_t kTransferCap = 16u << 20;
    static constexpr std::size_t kRequestTextSize = 256;

    CWndMain();
    ~CWndMain() override;

    // Session state.
    int connectType() const { return connectType_; }
    void setConnectType(int type) { connectType_ = type; }
    bool ready() const { return ready_; }
    int lastError() const { return lastError_; }
    std::uint32_t timeLimit() const { return timeLimitMs_; }
    // Tests and the fuzzer, which cannot wait out the default on every stalled exchange.
    void setTimeLimit(std::uint32_t ms) { timeLimitMs_ = ms; }
    bool IsTransportUp() const;

    // Callbacks registered by the program.
    struct Callbacks {
        DeviceStatusCallback deviceStatus = nullptr;
        LoginCallback login = nullptr;
        OutputCallback output = nullptr;
        FirmwareLogCallback firmwareLog = nullptr;
        ConsoleCallback console = nullptr;
        ProgressCallback progress = nullptr;
    };
    Callbacks& callbacks() { return callbacks_; }

    void Reset();
    void Disconnect();

    // Transports.
    CSocketWS& socketWS() { return *ws_; }
    const CSocketWS& socketWS() const { return *ws_; }
    CNetSearch& search() { return *search_; }
    CSocketWSS& socketWSS() { return *wss_; }
    const CSocketWSS& socketWSS() const { return *wss_; }
    // The address that WebSocket connects reach on-link through one adapter; kept across
    // connections until replaced.
    OnLinkTarget& onLinkTarget() { return onLinkTarget_; }
    // Start a WebSocket connection; the outcome arrives as device-status codes. While a connect
    // type is set they do nothing and return it.
    int ConnectWS(const std::string& host, const std::string& path, int port);
    int ConnectWSS(const std::string& host, const std::string& path, int port,
                   std::string_view user, std::string_view password);
    // Closes the secure link and wipes the passwords the session and the link were given.
    void SecureTeardown();

    // Sends raw frame bytes over the current transport; the bytes written, 0 when nothing was.
    int Send(std::span<const std::uint8_t> bytes);
    // Bytes received from the current transport. WebSocket payloads keep their message
    // boundaries; serial reads are a byte stream.
    void Receive(std::span<const std::uint8_t> bytes);

    // One synchronous request: sends the frames, then dispatches events until the reply to `key`
    // arrives or the limit passes. True when the reply came and its handler found no error.
    // A request started from inside the wait (by a timer or callback of the caller) stacks on
    // top of it with bookkeeping of its own; the outer wait resumes once the inner one returns
    // and still ends only on its own reply or its own limit.
    bool Request(CommandKey key, std::initializer_list<std::span<const std::uint8_t>> frames,
                 std::uint32_t limitMs);
    bool Request(CommandKey key, std::span<const std::uint8_t> frame) {
        return Request(key, {frame}, timeLimitMs_);
    }
    SequenceCounters& sequence() { return sequence_; }

    // Whole areas in and out (group 3 reads, group 4 writes). Transfers share the transfer buffer
    // and its window state, so they do not nest: one started while another waits fails at once
    // with LIBERR_SEND and leaves the running one's bytes alone.
    bool AreaRead(std::uint8_t sub, std::uint8_t sub2);
    bool AreaWrite(CommandKey key, std::span<const std::uint8_t> data);
    std::span<const std::uint8_t> transferData() const {
        return {transfer_.data(), transferLength_};
    }
    // Reads a settings block (area 3/2/sub2) into `out`, at most `capacity` bytes: its length,
    // -1 without an identified session, or the read's last error.
    int ReadBlock(std::uint8_t sub2, void* out, std::size_t capacity);
    // Writes a whole settings block (area 4/2/sub2): its length when the device took it, 0 when
    // the write failed, -1 without an identified session.
    int WriteBlock(std::uint8_t sub2, std::span<const std::uint8_t> block);
    // Set once identify has finished.
    void setReady(bool ready) { ready_ = ready; }
    // Tests of a transport on its own keep identify from starting once the link is up.
    void setIdentifyEnabled(bool enabled) { identifyEnabled_ = enabled; }
    std::uint32_t transferCapacity() const {
        return static_cast<std::uint32_t>(transfer_.capacity());
    }
    // Raises the transfer buffer's capacity to `size` bytes; false beyond the cap.
    bool EnsureTransferCapacity(std::uint32_t size);

    // USB virtual COM port (usb_session.cpp). Ports are named by their COM number.
    int ListUsbPorts();  // the number of ports found, kept for UsbPort
    int UsbPort(int index) const;
    int OpenUSB(int comNumber);  // 0 or USBOPEN_*; the connect type when one is set
    bool IsOpenedUSB() const { return serial_ && serial_->isOpen(); }
    void CloseUSB();
    int comNumber() const { return comNumber_; }
    const std::string& comPortName() const { return comPortName_; }
    bool probing() const { return probing_; }
    bool bootloaderMode() const { return bootloaderMode_; }
    int bootloaderState() const { return bootloaderState_; }
    // The firmware step of a package change on USB: tells the device to restart into its
    // bootloader, waits for its port to come back, reopens it and probes; true once the
    // bootloader answered. Then RunBootloader sends the firmware section; progress counts on
    // from packageLength. Both leave their failure in lastError().
    bool SwitchToBootloader();
    bool RunBootloader(std::span<const std::uint8_t> firmware, int packageLength);
    bool SendFirmwareOverUsb(std::span<const std::uint8_t> firmware, int packageLength) {
        return SwitchToBootloader() && RunBootloader(firmware, packageLength);
    }
    // How long SwitchToBootloader waits for the port to come back.
    static constexpr std::uint32_t kPortReturnLimitMs = platform::kSerialPortReturnLimitMs;
    void setPortReturnLimit(std::uint32_t ms) { portReturnLimitMs_ = ms; }
    // The credential and certificate block copies (kBlockCopySize bytes each) that identify reads
    // and the store operations edit. A copy counts as read only when its area read succeeded; a
    // device without the block reads as length 0.
    static constexpr std::size_t kBlockCopySize = 65536;
    std::span<const std::uint8_t> credentialCopy() const { return credentialCopy_.written(); }
    std::uint32_t credentialLength() const {
        return static_cast<std::uint32_t>(credentialCopy_.written().size());
    }
    bool credentialCopyRead() const { return credentialCopyRead_; }
    std::span<const std::uint8_t> certificateCopy() const { return certificateCopy_.written(); }
    std::uint32_t certificateLength() const {
        return static_cast<std::uint32_t>(certificateCopy_.written().size());
    }
    bool certificateCopyRead() const { return certificateCopyRead_; }
    // Zeroes the transfer buffer once it held password digests or private keys.
    void ClearTransferData();
    // Replace a copy with `block` (at most kBlockCopySize bytes) and mark it read; false, and the
    // copy empty and not read, when the memory for it could not be had.
    bool SetCredentialCopy(std::span<const std::uint8_t> block);
    bool SetCertificateCopy(std::span<const std::uint8_t> block);

    // Who is logged in, as identify learnt it: the MCU ID salts every password-derived key.
    const std::array<std::uint8_t, kMcuIdSize>& mcuId() const { return device_.mcuId; }
    void setMcuId(const std::array<std::uint8_t, kMcuIdSize>& id) { device_.mcuId = id; }
    int loginUserIndex() const { return device_.loggedInUser; }  // -1 when nobody is logged in
    std::string loginUserName() const;
    void SetLoginUser(int index, std::string_view name);

    // Text commands sent and not yet answered (tests wait for the device to catch up).
    std::size_t unansweredTexts() const { return pendingTexts_.size(); }

    // Tests stand in for a transport here: frames sent go to the hook, and received bytes come in
    // through Receive().
    using SendHook = std::function<int(std::span<const std::uint8_t>)>;
    void SetSendHook(SendHook hook, FrameAssembler::Mode receiveMode);

    // ---- Identify, login, device queries, console and WLAN scan ----
    // (bodies in identify.cpp, login.cpp, identify_replies.cpp, text_commands.cpp,
    // device_queries.cpp, console.cpp, wlan_scan.cpp)
    const DeviceIdentity& device() const { return device_; }
    // Tests and the fuzzer that start from an identified device give what identify learnt from
    // it (an earlier session's device()); the session reset clears it as usual.
    void setDevice(const DeviceIdentity& device) { device_ = device; }
    // The login ID and password for the next identify (ConnectWSS's user and password).
    void SetLoginCredentials(std::string_view id, std::string_view password);
    bool keyValid() const { return keyValid_; }
    const std::array<std::uint8_t, 81>& key() const { return key_; }
    int runState() const { return runState_; }

    enum class NetText { Ipv4, Subnet, Gateway, Dns };
    // Each true when the device answered; the text is then in device().
    bool QueryUptime();
    bool QueryNetText(NetText which);
    bool QuerySsid();
    bool ConsoleOpen(int channel);
    bool ConsoleSend(int channel, std::string_view text);
    bool ConsoleRead(int channel);
    bool ConsoleClose(int channel);
    const char* consoleText() const { return consoleText_.data(); }
    // Switches the output (2/1/2) or firmware-log (2/1/3) stream on or off.
    bool SwitchStream(std::uint8_t sub2, bool on);
    bool StopApplication();
    bool Reboot(int mode);
    // The number of access points found, -1 when the scan failed, 0 when nothing could be sent.
    int ScanAccessPoints();
    const ScanItemInfo* ScanItem(int index) const;
    int scanCount() const { return static_cast<int>(scanList_.size()); }

    // ---- Package change (firmware_upload.cpp) ----
    // Checks the package file and sends its package and firmware sections: a CHANGE_* result.
    // The progress callback is cleared before it returns.
    int ChangePkgware(std::span<const std::uint8_t> file);
    // "1.2" gives 102, "1.10" 110, "" 0.
    static int DfuVersionNumber(std::string_view text);

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;

  private:
    void OnCreate();
    void OnDestroy();
    void OnTimer(std::uintptr_t id);
    void OnTransportStatus(int code, int stage);
    void ReportStatus(int code);

    void Dispatch(std::span<const std::uint8_t> frame);
    void DispatchReply(const FrameView& reply);
    void DispatchData(const FrameView& frame);
    // Each request waiting for its reply, innermost last.
    struct OutstandingRequest {
        std::uint64_t id;
        CommandKey key;
        bool awaiting = true;
        int error = 0;
        bool textAnswered = false;  // a query's reply carried the asked-for text
    };
    std::uint64_t NewRequestId() { return ++lastRequestId_; }
    bool RequestAs(std::uint64_t id, CommandKey key,
                   std::initializer_list<std::span<const std::uint8_t>> frames,
                   std::uint32_t limitMs);
    OutstandingRequest* FindRequest(std::uint64_t id);
    bool Awaiting(std::uint64_t id);
    // The oldest waiting request that `reply` answers; 0 when none does.
    std::uint64_t AnsweredRequest(CommandKey reply) const;
    // Ends the wait of the request the reply being handled belongs to.
    void EndWait(int error);
    void EndAllWaits(int error);
    void MarkTextAnswered();
    // Claims the transfer buffer for `mode`; false (LIBERR_SEND) while another transfer runs.
    enum class Transfer { None, Read, Write, Package };
    bool BeginTransfer(Transfer mode);
    void EndTransfer();

    // Reply handlers of the command table.
    void OnAck(const FrameView& reply);
    void OnAreaReadFinal(const FrameView& reply);
    void OnAreaWriteFinal(const FrameView& reply);
    void OnBootloaderSwitch(const FrameView& reply);
    struct CommandEntry {
        CommandKey key;
        bool anySub2;  // text command replies carry no sub2 of their request
        void (CWndMain::*handler)(const FrameView&);
    };
    static const std::vector<CommandEntry>& CommandTable();

    // USB (usb_session.cpp).
    void CreateSerialPort();
    void OnSerialEvent();
    void SendProbe();
    void OnProbeBytes(std::span<const std::uint8_t> bytes);
    void OnSerialPathRemoved();
    void OnSerialPathArrived();
    // Closes the port handle; `forget` also drops the remembered port and stops following it.
    void CloseSerialPort(bool forget);
    int SendSerial(std::span<const std::uint8_t> bytes);

    // Identify runs on timer 2 once a transport is up; the exchange itself lives with login.
    bool RunIdentify();

    // ---- Identify, login, device queries, console and WLAN scan ----
    bool IdentifyAccessAndLogin(bool& rescheduled);
    bool IdentifySteps();
    bool Login();
    bool ReadUserTable();
    bool AskSettingKeys();
    void ReadInformationAreas();
    void ReadBlockCopies();
    bool SimpleRequest(CommandKey key);
    bool TextRequest(CommandKey key, std::string_view text, std::uint32_t limitMs);
    // Sends a text command without a wait of its own; its reply is matched in order of sending.
    // `owner`: the request whose chain the text continues (its reply may end that wait), 0 none.
    int SendTextCommand(CommandKey key, std::string_view text, std::uint64_t owner);
    void RememberText(CommandKey key, std::string_view text, std::uint64_t owner);
    // After a text request failed: drops what it (and requests no longer waiting) left unanswered.
    void ForgetTexts(std::uint64_t owner, std::string_view text);
    std::optional<std::string> TakePendingText(CommandKey reply);
    bool HasPendingText(CommandKey reply) const;
    void EndTextWait(int error);
    void ClearSecrets();

    void OnAccessState(const FrameView& reply);
    void OnMcuId(const FrameView& reply);
    void OnChallenge(const FrameView& reply);
    void OnLoginResponse(const FrameView& reply);
    void OnUserEntry(const FrameView& reply);
    void OnBufferSize(const FrameView& reply);
    void OnDeviceBlock(const FrameView& reply);
    void OnKey(const FrameView& reply);
    void OnMac(const FrameView& reply);
    void OnSettingKey(const FrameView& reply);
    void OnLargestPayload(const FrameView& reply);
    void OnInfoAreaFinal(const FrameView& reply);
    void OnRunState(const FrameView& reply);
    void OnUptime(const FrameView& reply);
    void OnTextReply(const FrameView& reply);
    void OnServiceTextReply(const FrameView& reply);
    void OnPackageAreaOpen(const FrameView& reply);
    bool SendPackage();
    bool SendFirmware();
    // Unlocks, erases and writes one image through the DFU text chain.
    bool SendDfuImage(std::span<const std::uint8_t> image, std::string_view unlock);
    bool SendDfuChunk(bool firmware);
    bool DfuStep(const std::string& sent, const FrameView& reply);
    bool ConsoleStep(int channel, std::string_view sent, const FrameView& reply);
    int ConsoleChannelOf(std::string_view sent) const;
    bool ScanStep(std::string_view sent, const FrameView& reply);
    void SendScanStatePoll();
    void WalkScanEntries();
    void EndScan(int error);

    // Session state.
    int connectType_ = CONNECT_NONE;
    bool ready_ = false;
    bool probing_ = false;
    bool bootloaderMode_ = false;
    int lastError_ = 0;
    std::uint32_t timeLimitMs_ = kDefaultTimeLimitMs;
    bool loginRequired_ = false;
    int bootloaderState_ = 0;
    Callbacks callbacks_;

    // Outstanding requests, innermost last, and the one the reply being handled belongs to.
    std::vector<OutstandingRequest> requests_;
    std::uint64_t lastRequestId_ = 0;
    std::uint64_t replyOwner_ = 0;
    Transfer transferMode_ = Transfer::None;
    std::uint64_t transferRequest_ = 0;  // the request an area transfer's data frames belong to

    // Buffers and transfer bookkeeping.
    BoundedBuffer transfer_{kTransferInitial};
    std::uint32_t transferLength_ = 0;
    std::uint32_t bytesSent_ = 0;
    std::vector<std::uint8_t> packageCopy_;
    std::vector<std::uint8_t> firmwareCopy_;
    FrameAssembler assembler_{FrameAssembler::Mode::Messages};
    std::array<char, kRequestTextSize> requestText_{};
    SequenceCounters sequence_;
    BoundedBuffer credentialCopy_{kBlockCopySize};
    BoundedBuffer certificateCopy_{kBlockCopySize};
    bool credentialCopyRead_ = false;
    bool certificateCopyRead_ = false;
    std::array<char, 8192> consoleText_{};

    // USB.
    std::unique_ptr<platform::SerialPort> serial_;
    std::unique_ptr<platform::SerialPathWatcher> serialWatcher_;
    std::vector<std::int32_t> comPorts_;
    int comNumber_ = 0;
    std::string comPortName_;  // path of the open (or last removed) port
    usb::UsbProbe probe_;
    usb::BootloaderLineReader bootloaderLines_;
    std::unique_ptr<usb::BootloaderUpgrade> bootloader_;
    std::uint32_t portReturnLimitMs_ = kPortReturnLimitMs;
    // ---- Identify, login, device queries, console and WLAN scan ----
    DeviceIdentity device_;
    std::array<std::uint8_t, 20> firstDigest_{};
    std::array<std::uint8_t, 20> secondDigest_{};
    bool keyValid_ = false;
    std::array<std::uint8_t, 81> key_{};
    // Given to ConnectWSS; they survive the reset that starts identify.
    FixedText<kCredentialTextSize> wssUser_;
    FixedText<kCredentialTextSize> wssPassword_;
    bool infoAreaComplete_ = false;
    bool textAnswered_ = false;  // of the request that returned last
    int runState_ = -1;
    struct PendingText {
        CommandKey key;
        std::string text;
        std::uint32_t sentAt;
        std::uint64_t owner;  // the request waiting for it, 0 none
    };
    std::uint64_t scanOwner_ = 0;  // the scan's request, which the state polls continue
    std::deque<PendingText> pendingTexts_;
    std::vector<std::unique_ptr<ScanItemInfo>> scanList_;
    std::array<std::uint8_t, 15> scanChannelCounts_{};  // index 1 to 14
    int scanChannel_ = 1;
    int scanCounter_ = 0;
    bool scanning_ = false;

    SendHook sendHook_;
    bool identifyEnabled_ = true;
    std::unique_ptr<CNetSearch> search_;
    OnLinkTarget onLinkTarget_;
    std::unique_ptr<CSocketWS> ws_;
    std::unique_ptr<CSocketWSS> wss_;
};

}  // namespace vexor
