// WLAN scan: the device scans, the session polls its state once a second (timer 10), then asks
// for the count of access points on each channel 1-14 and for each entry, all inside one wait.
#include <QLoggingCategory>
#include <algorithm>
#include <string>

#include "vexorlib/identify/scan_line.h"
#include "vexorlib/session/wnd_main.h"

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace vexor {
namespace {

constexpr int kLastChannel = 14;
constexpr int kMaxStatePolls = 10;
constexpr unsigned kScanPollMs = 1000;
const std::string kScanResult = "mmap/net1 ioctl scan result";

}  // namespace

// Runs the whole scan inside one text wait. ScanStep answers each reply with the next command
// under scanOwner_, and EndScan ends that wait.
int CWndMain::ScanAccessPoints() {
    scanList_.clear();
    KillTimer(kTimerScanState);
    scanning_ = true;
    scanCounter_ = 0;
    const bool ok = TextRequest({5, 3, 0}, "mmap/net1 ioctl get mode", kWlanScanTimeLimitMs);
    // Nothing reached the device, so the scan is dropped and 0 is returned rather than -1.
    if (!ok && lastError_ == LIBERR_SEND) {
        scanning_ = false;
        return 0;
    }
    if (lastError_ == LIBERR_TIMEOUT) {
        // The chain stops here: no poll may run on after the scan has returned.
        KillTimer(kTimerScanState);
        scanning_ = false;
    }
    // For example, an empty mode reply ends the wait with LIBERR_NO_WLAN, so -1 is returned.
    return lastError_ == 0 ? static_cast<int>(scanList_.size()) : -1;
}

const ScanItemInfo* CWndMain::ScanItem(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= scanList_.size()) return nullptr;
    return scanList_[static_cast<std::size_t>(index)].get();
}

void CWndMain::EndScan(int error) {
    KillTimer(kTimerScanState);
    scanning_ = false;
    EndTextWait(error);
}

void CWndMain::SendScanStatePoll() {
    if (!scanning_) return;
    SendTextCommand({5, 3, 0}, "mmap/net1 ioctl scan state", scanOwner_);
}

// Returns false when no scan runs or the sent text is not a scan step, so the reply can be handled
// elsewhere. Returns true once the reply is consumed.
bool CWndMain::ScanStep(std::string_view sent, const FrameView& reply) {
    if (!scanning_) return false;
    const auto p = reply.Parameter(0);
    const bool isText = p->type == ValueType::Binary || p->type == ValueType::Text;
    const auto value = p->AsInt32();
    if (sent == "mmap/net1 ioctl get mode") {
        // The scan's own request: every later step, the timer's polls too, continues its chain.
        scanOwner_ = replyOwner_;
        if (!isText) return true;
        if (p->AsText().empty()) {
            EndScan(LIBERR_NO_WLAN);
        } else {
            SendTextCommand({5, 3, 0}, "mmap/net1 ioctl scan qsize 64", scanOwner_);
        }
        return true;
    }
    if (sent == "mmap/net1 ioctl scan qsize 64") {
        // A refused queue size leaves the wait to its time limit.
        if (value == 0) SendTextCommand({5, 3, 0}, "mmap/net1 ioctl scan start", scanOwner_);
        return true;
    }
    if (sent == "mmap/net1 ioctl scan start") {
        if (value) {
            scanCounter_ = 0;
            SetTimer(kTimerScanState, kScanPollMs);
        }
        return true;
    }
    if (sent == "mmap/net1 ioctl scan state") {
        // A poll reply without an integer is ignored and no new poll is set, which leaves the wait
        // to its time limit.
        if (!value) return true;
        // Here scanCounter_ counts polls. On the eleventh reply EndScan(0) ends the scan with
        // whatever list it has.
        ++scanCounter_;
        if (*value != 0) {
            SetTimer(kTimerScanState, kScanPollMs);
        } else {
            KillTimer(kTimerScanState);
            scanChannelCounts_.fill(0);
            scanChannel_ = 1;
            SendTextCommand({5, 3, 0}, kScanResult + " 1", scanOwner_);
        }
        if (scanCounter_ > kMaxStatePolls) EndScan(0);
        return true;
    }
    // This branch covers both the per-channel count request and the entry request: an integer
    // reply is a count and a text reply is an entry.
    if (sent.starts_with(kScanResult)) {
        if (value) {
            // The count of the current channel.
            scanChannelCounts_[static_cast<std::size_t>(scanChannel_)] =
                static_cast<std::uint8_t>(std::clamp(*value, 0, 255));
            // Channels 1 to 14 are counted one request at a time, and after channel 14 the entry
            // walk starts at channel 1, index 0. Counts are clamped to 0..255 to fit a byte, so
            // 300 is stored as 255.
            if (scanChannel_ < kLastChannel) {
                ++scanChannel_;
                SendTextCommand({5, 3, 0}, kScanResult + " " + std::to_string(scanChannel_),
                                scanOwner_);
            } else {
                scanChannel_ = 1;
                scanCounter_ = 0;
                WalkScanEntries();
            }
        } else if (isText) {
            if (auto item = ParseScanLine(p->AsText())) {
                scanList_.push_back(std::make_unique<ScanItemInfo>(*item));
            } else {
                qCDebug(lcSession) << "scan line dropped:" << p->AsText().c_str();
            }
            WalkScanEntries();
        }
        return true;
    }
    return false;
}

// Asks for the next entry, with scanCounter_ as the index within scanChannel_, and each parsed
// reply calls it again. With counts 2, 0 and 1 on channels 1 to 3 and none after, it sends 1 0, 1
// 1 and 3 0, then sorts and ends.
void CWndMain::WalkScanEntries() {
    for (; scanChannel_ <= kLastChannel; ++scanChannel_) {
        if (scanCounter_ < scanChannelCounts_[static_cast<std::size_t>(scanChannel_)]) {
            SendTextCommand({5, 3, 0},
                            kScanResult + " " + std::to_string(scanChannel_) + " " +
                                std::to_string(scanCounter_),
                            scanOwner_);
            ++scanCounter_;
            return;
        }
        scanCounter_ = 0;
    }
    SortBySignal(scanList_);
    EndScan(0);
}

}  // namespace vexor
