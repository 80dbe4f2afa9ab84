#pragma once
// The probe that tells, after a USB port opens, whether the device runs its firmware (it answers
// each probe byte with a byte of a fixed transform) or its bootloader (it prints "100 ...").
// Bytes in, bytes out: the session sends what NextProbe gives every 100 ms and feeds what it reads.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace vexor::usb {

enum class ProbeOutcome {
    kPending,     // still probing
    kFirmware,    // the expected answer: identify follows
    kBootloader,  // "100 ": the bootloader is ready
    kBadAnswer,   // something else answered
    kNoAnswer,    // every probe went unanswered
};

// The device's answer to a probe byte; one-to-one over all 256 values.
std::uint8_t ExpectedProbeAnswer(std::uint8_t probe);

class UsbProbe {
  public:
    static constexpr int kMaxProbes = 21;

    // `random` gives numbers from which the probe bytes are drawn (the default is seeded from
    // the system); tests pass their own.
    explicit UsbProbe(std::function<unsigned()> random = {});

    void Start();
    bool probing() const { return outcome_ == ProbeOutcome::kPending && started_; }
    ProbeOutcome outcome() const { return outcome_; }
    int probeCount() const { return count_; }

    // The next probe (the byte and CR), or nothing once kMaxProbes went unanswered; the outcome
    // is then kNoAnswer.
    std::optional<std::array<std::uint8_t, 2>> NextProbe();

    // Bytes read while probing. Bytes read before the first probe went out are stale and
    // dropped; the start of a bootloader line may come in pieces.
    ProbeOutcome Feed(std::span<const std::uint8_t> bytes);

  private:
    std::uint8_t DrawProbeByte();

    std::function<unsigned()> random_;
    bool started_ = false;
    int count_ = 0;
    ProbeOutcome outcome_ = ProbeOutcome::kPending;
    std::array<bool, 256> sent_{};  // probe bytes of this run: a slow device answers an earlier one
    std::array<std::uint8_t, 4> head_{};
    std::size_t headLength_ = 0;
};

}  // namespace vexor::usb
