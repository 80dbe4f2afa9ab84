/*
 * Runs the port probe. NextProbe draws a random byte from a narrow printable range, records it and
 * returns it with CR. Feed classifies the first bytes read back as one of three things: the
 * firmware's transformed answer to any recorded probe, the bootloader's "100 " greeting (possibly
 * split over reads), or something else. Start must come before both, and a final outcome stays
 * until the next Start.
 */
#include "vexorlib/usb/usb_probe.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace vexor::usb {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr char kBootloaderReady[] = "100 ";
constexpr std::size_t kReadyLength = 4;

std::function<unsigned()> SystemRandom() {
    // Seeded at the first draw: most sessions never probe a port.
    return [engine = std::shared_ptr<std::mt19937>()]() mutable {
        if (!engine) engine = std::make_shared<std::mt19937>(std::random_device{}());
        return static_cast<unsigned>((*engine)());
    };
}

}  // namespace

// Example: '!' (0x21) becomes 0x84 after the XOR and 0xC0 after the addition.
std::uint8_t ExpectedProbeAnswer(std::uint8_t probe) {
    // Probe bytes lie in '!'..'>'; their answers in 0xBC..0xDB, so never the "1" of "100 ".
    return static_cast<std::uint8_t>((probe ^ 0xA5) + 0x3C);
}

UsbProbe::UsbProbe(std::function<unsigned()> random)
    : random_(random ? std::move(random) : SystemRandom()) {}

void UsbProbe::Start() {
    started_ = true;
    count_ = 0;
    outcome_ = ProbeOutcome::kPending;
    sent_.fill(false);
    headLength_ = 0;
}

std::uint8_t UsbProbe::DrawProbeByte() {
    unsigned r;
    do {
        // Thirty values less the two skipped leave 28 possible probe bytes.
        r = random_() % 30;
    } while (r == 13 || r == 14);  // '.' and '/'
    return static_cast<std::uint8_t>(33 + r);
}

std::optional<std::array<std::uint8_t, 2>> UsbProbe::NextProbe() {
    if (!probing()) return std::nullopt;
    if (count_ >= kMaxProbes) {
        outcome_ = ProbeOutcome::kNoAnswer;
        return std::nullopt;
    }
    const std::uint8_t probe = DrawProbeByte();
    sent_[probe] = true;
    ++count_;
    return std::array<std::uint8_t, 2>{probe, kCr};
}

ProbeOutcome UsbProbe::Feed(std::span<const std::uint8_t> bytes) {
    if (!probing() || bytes.empty()) return outcome_;
    if (count_ == 0) return outcome_;

    std::array<std::uint8_t, kReadyLength> head{};
    // Only enough bytes to complete four are taken. For example, "10" is kept; a later "0 ok" then
    // completes "100 " with two of its bytes, and the rest is ignored.
    const std::size_t fresh = std::min(bytes.size(), kReadyLength - headLength_);
    std::memcpy(head.data(), head_.data(), headLength_);
    std::memcpy(head.data() + headLength_, bytes.data(), fresh);
    const std::size_t length = headLength_ + fresh;

    // Only the first byte decides a firmware answer, and a probe from any point of this run
    // counts.
    for (int probe = 0; probe < 256; ++probe) {
        if (sent_[probe] && head[0] == ExpectedProbeAnswer(static_cast<std::uint8_t>(probe))) {
            return outcome_ = ProbeOutcome::kFirmware;
        }
    }
    if (std::memcmp(head.data(), kBootloaderReady, length) == 0) {
        if (length == kReadyLength) return outcome_ = ProbeOutcome::kBootloader;
        head_ = head;
        headLength_ = length;
        return outcome_;
    }
    return outcome_ = ProbeOutcome::kBadAnswer;
}

}  // namespace vexor::usb
