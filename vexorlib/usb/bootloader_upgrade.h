#pragma once
// The firmware run through the USB bootloader's line protocol: host commands end with CR, replies
// are lines recognised by their beginning. Bytes out through `BootloaderIo`, lines in through
// HandleLine; the session waits while running() and calls Abandon on its time limit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vexor::usb {

// Codes the bootloader expects after "uf", "ef" and "pf"; the device checks the same values.
inline constexpr std::string_view kUnlockGuard = "Kq7u";
inline constexpr std::string_view kEraseGuard = "Zx3e";
inline constexpr std::string_view kProgramGuard = "Wm9p";

inline constexpr std::size_t kTestBlockSize = 512;
inline constexpr std::size_t kImageWriteSize = 4096;
inline constexpr int kImageWriteRetries = 11;

struct BootloaderIo {
    // Writes raw bytes to the port; returns how many went out (0 on failure or time-out).
    std::function<std::size_t(std::span<const std::uint8_t>)> write;
    std::function<bool()> transportUp;
    std::function<void(unsigned ms)> sleep;
    std::function<void(int bytesDone)> progress;  // may be empty
};

class BootloaderUpgrade {
  public:
    enum State {
        kTestSent = 0,   // "tf 0" sent
        kBlockSent,      // the first 512 bytes sent
        kUnlockSent,     // first "uf"
        kEraseSent,      // "ef"
        kUnlockAgain,    // second "uf"
        kProgramSent,    // "pf": waiting for the request for the image
        kImageAccepted,  // "bf 400 MXBEACON UPGRADE" sent
    };

    explicit BootloaderUpgrade(BootloaderIo io) : io_(std::move(io)) {}

    // Starts a run with the firmware section; progress counts from `packageLength`. False when
    // "tf 0" could not be written (last error LIBERR_SEND).
    bool Start(std::span<const std::uint8_t> firmware, int packageLength);
    void HandleLine(std::string_view line);
    // Ends a run that is still waiting, with `error` (the session's time limit).
    void Abandon(int error);

    bool running() const { return running_; }
    int lastError() const { return lastError_; }
    int state() const { return state_; }

  private:
    std::size_t Write(std::span<const std::uint8_t> bytes);
    std::size_t WriteText(std::string_view text);
    void WriteGuarded(std::string_view command, std::string_view guard);
    void SendImage();
    void Finish(int error);

    BootloaderIo io_;
    std::vector<std::uint8_t> image_;  // at least the test block, zero-padded
    std::size_t imageLength_ = 0;
    int packageLength_ = 0;
    int state_ = kTestSent;
    bool running_ = false;
    int lastError_ = 0;
};

}  // namespace vexor::usb
