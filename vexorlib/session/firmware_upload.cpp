// A package change: the package file's package and firmware sections go to the device, over
// WebSocket as the DFU text-command chain, over USB as an area write and then through the
// bootloader.
#include <QLoggingCategory>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/core/tick_count.h"
#include "vexorlib/firmware/package_sections.h"
#include "vexorlib/firmware/section_checks.h"
#include "vexorlib/firmware/signing_keys.h"
#include "vexorlib/session/dfu_guards.h"
#include "vexorlib/session/wnd_main.h"

// Declares lcSession for the qCDebug messages below.
Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace vexor {
namespace {

// The whole DFU chain gets 20 times the normal limit; a 5000 ms limit, for example, allows 100000
// ms.
constexpr std::uint32_t kChainWaitFactor = 20;
// Used when consoleReadSize is 0 or larger than kChunkLargestRead.
constexpr std::uint32_t kChunkFallback = 896;
constexpr std::uint32_t kChunkLargestRead = 1000;
// A chunk frame larger than this ends the transfer instead of being sent.
constexpr std::size_t kMaxChunkFrame = 1152;
// The first DFU version that takes a package over the network, and the first that applies
// firmware and package with one command.
constexpr int kDfuPackageMin = 101;
constexpr int kDfuCombinedUpdate = 102;

// An int reply to an unlock is the device's refusal; so is an error flag anywhere in the chain.
bool Refused(const FrameView& reply) {
    // An error flag, or an Int32 first parameter, counts as a refusal.
    if (reply.HasErrorFlag()) return true;
    const auto p = reply.Parameter(0);
    return p && p->type == ValueType::Int32;
}

}  // namespace

// Each dot-separated part becomes at least two decimal digits: "1.1" gives 101, "1.2" gives 102
// and "1.10" gives 110. An empty part, a non-numeric part, a negative part or empty text gives 0.
int CWndMain::DfuVersionNumber(std::string_view text) {
    std::string digits;
    while (!text.empty()) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end check rejects parts with trailing characters, such as "1a".
        if (ec != std::errc{} || end != part.data() + part.size() || value < 0) {
            return 0;  // not a version this library knows how to speak to
        }
        char two[12];
        std::snprintf(two, sizeof two, "%02d", value);
        digits += two;
        // Nine digits at most, so the value stays within 999999999 and fits an int.
        if (digits.size() > 9) return 0;  // more than a number can hold
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return ec == std::errc{} ? number : 0;
}

// Checks every section against the built-in keys, sends the package first and the firmware second,
// and returns a CHANGE_* code. A later section of the same kind replaces an earlier one.
int CWndMain::ChangePkgware(std::span<const std::uint8_t> file) {
    // Whatever happens, the caller's callback is not called after this returns.
    struct ClearProgress {
        Callbacks& callbacks;
        // Runs on every return path, so the progress callback is cleared even on failure.
        ~ClearProgress() { callbacks.progress = nullptr; }
    } clearProgress{callbacks_};

    // Cleared before any check, so no section from an earlier file can be sent.
    packageCopy_.clear();
    firmwareCopy_.clear();
    if (!IsTransportUp() || !ready_) return CHANGE_NOT_CONNECTED;

    const auto& keys = firmware::BuiltInSigningKeys();
    for (const auto& section : firmware::WalkPackageFile(file)) {
        if (section.kind == firmware::SectionKind::kPackage) {
            const auto check = firmware::CheckPackageSection(
                section.bytes, device_.pkgwareInfo.view(), keys.package);
            if (check != firmware::SectionCheck::kOk) {
                qCDebug(lcSession) << "package section refused:" << static_cast<int>(check);
                return CHANGE_PACKAGE_FAILED;
            }
            packageCopy_.assign(section.bytes.begin(), section.bytes.end());
        } else {
            const auto check = firmware::CheckFirmwareSection(section.bytes, keys.firmware);
            if (check != firmware::SectionCheck::kOk) {
                qCDebug(lcSession) << "firmware section refused:" << static_cast<int>(check);
                return CHANGE_FIRMWARE_FAILED;
            }
            firmwareCopy_.assign(section.bytes.begin(), section.bytes.end());
        }
    }
    // A file missing either section is refused before anything reaches the device.
    if (packageCopy_.empty()) return CHANGE_PACKAGE_FAILED;
    if (firmwareCopy_.empty()) return CHANGE_FIRMWARE_FAILED;
    // The firmware is not tried when the package fails.
    if (!SendPackage()) return CHANGE_PACKAGE_FAILED;
    return SendFirmware() ? CHANGE_OK : CHANGE_FIRMWARE_FAILED;
}

bool CWndMain::SendPackage() {
    if (!EnsureTransferCapacity(static_cast<std::uint32_t>(packageCopy_.size()))) {
        lastError_ = LIBERR_TRANSFER;
        return false;
    }
    // USB: stop the application, open the package area with 5/5/1 (OnPackageAreaOpen accepts only
    // Int32 0), then write the package with 4/1/0.
    if (connectType_ == CONNECT_USB) {
        const CommandKey open{5, 5, 1};
        if (!StopApplication() || !Request(open, BuildCommand(sequence_, open))) return false;
        const std::vector<std::uint8_t> package(packageCopy_);
        return AreaWrite({4, 1, 0}, package);
    }
    if (connectType_ == CONNECT_WS || connectType_ == CONNECT_WSS) {
        // Over WebSocket, the package needs DFU version 1.1 (101) or later.
        if (DfuVersionNumber(device_.dfuVersion.view()) < kDfuPackageMin) {
            lastError_ = LIBERR_SEND;
            return false;
        }
        return SendDfuImage(packageCopy_, dfu::kUnlockQkfs);
    }
    // Any other connection type fails with LIBERR_SEND.
    lastError_ = LIBERR_SEND;
    return false;
}

bool CWndMain::SendFirmware() {
    if (firmwareCopy_.empty()) return false;
    if (connectType_ == CONNECT_USB) {
        const std::vector<std::uint8_t> firmware(firmwareCopy_);
        // USB firmware goes its own way, and the package size is passed along with it.
        return SendFirmwareOverUsb(firmware, static_cast<int>(packageCopy_.size()));
    }
    if (!EnsureTransferCapacity(static_cast<std::uint32_t>(firmwareCopy_.size()))) {
        lastError_ = LIBERR_TRANSFER;
        return false;
    }
    return SendDfuImage(firmwareCopy_, dfu::kUnlockFirm);
}

bool CWndMain::SendDfuImage(std::span<const std::uint8_t> image, std::string_view unlock) {
    // Fills the transfer buffer with the image and sends the unlock. DfuStep then drives the erase
    // and the chunk writes from the replies, and this call waits up to 20 times the limit.
    // EndTransfer follows every path after BeginTransfer succeeds.
    if (!BeginTransfer(Transfer::Package)) return false;
    transfer_.Clear();
    if (!transfer_.Write(0, image)) {  // no memory for it
        lastError_ = LIBERR_TRANSFER;
        EndTransfer();
        return false;
    }
    transferLength_ = static_cast<std::uint32_t>(image.size());
    bytesSent_ = 0;
    const bool ok = TextRequest({5, 7, 0}, unlock, kChainWaitFactor * timeLimitMs_);
    EndTransfer();
    return ok;
}

void CWndMain::OnPackageAreaOpen(const FrameView& reply) {
    const auto p = reply.Parameter(0);
    const auto value = p && p->type == ValueType::Int32 ? p->AsInt32() : std::nullopt;
    // Success only for an Int32 0 without the error flag; anything else ends the wait with
    // LIBERR_TRANSFER.
    EndWait(!reply.HasErrorFlag() && value && *value == 0 ? 0 : LIBERR_TRANSFER);
}

bool CWndMain::SendDfuChunk(bool firmware) {
    // Example: consoleReadSize 0 or 1200 gives 896, and 512 gives 512. Each chunk is then cut to
    // the remainder, so with 2000 bytes and 1792 sent, the last chunk is 208.
    std::uint32_t size = device_.consoleReadSize;
    if (size == 0 || size > kChunkLargestRead) size = kChunkFallback;
    size = std::min(size, transferLength_ - bytesSent_);
    const std::string_view text = firmware ? dfu::kWriteFirm : dfu::kWriteQkfs;
    auto frame = std::move(CommandFrameWriter(sequence_.NextCommand(), CommandKey{5, 7, 0})
                               .PaddedText(text)
                               .Binary({transfer_.data() + bytesSent_, size}))
                     .Finish();
    // Ends the wait with LIBERR_TRANSFER instead of sending an oversized frame.
    if (frame.size() > kMaxChunkFrame) {
        EndWait(LIBERR_TRANSFER);
        return false;
    }
    // The text is remembered before sending so the reply can be matched to it. If the send fails,
    // the last pending text is dropped and the wait ends.
    RememberText({5, 7, 0}, text, replyOwner_);
    if (Send(frame) <= 0) {
        pendingTexts_.pop_back();
        EndWait(LIBERR_SEND);
        return false;
    }
    // Advanced only after a successful send, and never past transferLength_, because each chunk is
    // cut to the remainder.
    bytesSent_ += size;
    if (callbacks_.progress) {
        // Firmware progress counts on top of the package size; with a 40000-byte package, the
        // first 896 firmware bytes report 40896.
        const auto base = firmware ? static_cast<std::uint32_t>(packageCopy_.size()) : 0u;
        callbacks_.progress(static_cast<int>(base + bytesSent_));
    }
    return true;
}

// One step of the DFU chain; false when `sent` is no DFU chain text.
bool CWndMain::DfuStep(const std::string& sent, const FrameView& reply) {
    const auto send = [this](std::string_view text) {
        // A failed send ends the wait with LIBERR_SEND, so the chain does not hang.
        if (SendTextCommand({5, 7, 0}, text, replyOwner_) <= 0) EndWait(LIBERR_SEND);
    };
    if (sent == dfu::kUnlockQkfs || sent == dfu::kUnlockFirm) {
        if (Refused(reply)) {
            EndWait(LIBERR_SEND);
        } else {
            // An accepted unlock moves on to erasing the same area.
            send(sent == dfu::kUnlockQkfs ? dfu::kEraseQkfs : dfu::kEraseFirm);
        }
        return true;
    }
    if (sent == dfu::kEraseQkfs || sent == dfu::kEraseFirm || sent == dfu::kWriteQkfs ||
        sent == dfu::kWriteFirm) {
        // A refused erase or write leaves the area half written: never go on to an update.
        if (Refused(reply)) {
            EndWait(LIBERR_TRANSFER);
            return true;
        }
        const bool firmware = sent == dfu::kEraseFirm || sent == dfu::kWriteFirm;
        // Done only on a write reply once every byte is sent; an erase reply always starts the
        // first chunk.
        const bool done = sent.starts_with("dfu write") && bytesSent_ >= transferLength_;
        if (!done) {
            SendDfuChunk(firmware);
        } else if (!firmware) {
            EndWait(0);
        } else {
            const bool combined = DfuVersionNumber(device_.dfuVersion.view()) >= kDfuCombinedUpdate;
            SendTextCommand({5, 7, 0}, combined ? dfu::kUpdateBoth : dfu::kUpdateFirm, 0);
            EndWait(0);  // the device applies the update on its own time
        }
        return true;
    }
    if (sent == dfu::kUpdateFirm) {
        // A firmware-only update is followed by the package update, but only when a package was
        // sent.
        if (!packageCopy_.empty()) SendTextCommand({5, 7, 0}, dfu::kUpdateQkfs, 0);
        return true;
    }
    if (sent == dfu::kUpdateQkfs || sent == dfu::kUpdateBoth) {
        // The reply to the last update ends the text wait with success.
        EndTextWait(0);
        return true;
    }
    // False tells the caller that sent is not part of the DFU chain.
    return false;
}

}  // namespace vexor
