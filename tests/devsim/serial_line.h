// The simulated device as its USB serial line shows it. The firmware answers each probe byte with
// its transform and speaks frames through a Device; the bootloader answers probes with its ready
// line and speaks the line protocol that takes a new firmware image.
//
// Bytes in through Receive, bytes out through send; restarts (and the faults that lose the port)
// are the harness's to carry out. Not thread-safe, like Device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/devsim/device.h"

namespace devsim {

// The probe answer both sides agree on.
uint8_t ProbeAnswer(uint8_t probe);
// CRC-16 of firmware sections: polynomial 0x1021, initial value 0x1D0F.
uint16_t SectionCrc16(const uint8_t* p, size_t n);

struct SerialFaults {
    // The port disappears for good once this many image bytes have arrived (0: off).
    size_t drop_after_image_bytes = 0;
    // Once the image starts, the device stops reading the line for this long.
    uint32_t stall_image_ms = 0;
    // The ready line goes out in two writes: "1", then the rest.
    bool split_ready_line = false;
};

class SerialLine {
  public:
    enum class Mode { kFirmware, kBootloader };

    // Guards the bootloader expects after "uf", "ef" and "pf".
    static constexpr std::string_view kUnlockGuard = "Kq7u";
    static constexpr std::string_view kEraseGuard = "Zx3e";
    static constexpr std::string_view kProgramGuard = "Wm9p";
    static constexpr size_t kTestBlockSize = 512;
    static constexpr size_t kMaxImage = 16u << 20;
    static constexpr size_t kMaxLine = 256;

    // Adds the firmware's handler of the switch to the bootloader (5/2/3 with 100) to `firmware`.
    explicit SerialLine(Device& firmware);

    std::function<void(Bytes)> send;
    // The device restarts into `mode`: its port goes away and comes back.
    std::function<void(Mode)> restart;
    // The drop fault: the port goes away and stays away.
    std::function<void()> drop;
    // A host probed the firmware: a new session starts, logins of the last one are forgotten.
    std::function<void()> new_session;
    // The stall fault: stop reading the line for this many ms.
    std::function<void(uint32_t)> pause_reading;
    SerialFaults faults;

    void Receive(const uint8_t* p, size_t n);
    void Receive(const Bytes& b) { Receive(b.data(), b.size()); }

    Mode mode() const { return mode_; }
    // A restarted device: partial input and the bootloader's progress are forgotten.
    void SetMode(Mode mode);

    uint32_t probes_answered() const { return probes_; }
    // The last image that passed its CRC, and how many upgrades ended with the jump.
    const Bytes& image() const { return image_; }
    uint32_t upgrades() const { return upgrades_; }

  private:
    enum class Phase { kLines, kTestBlock, kImage };

    void ReceiveFirmware(const uint8_t* p, size_t n);
    void ReceiveBootloader(const uint8_t* p, size_t n);
    void OnLine(const std::string& line);
    void OnTestBlock();
    void OnImageByte(uint8_t b);
    void FinishImage();
    void SendText(std::string_view text);

    Device& firmware_;
    Mode mode_ = Mode::kFirmware;
    bool restart_pending_ = false;
    int held_probe_ = -1;  // a probe byte whose CR has not arrived yet
    uint32_t probes_ = 0;

    // Bootloader.
    Phase phase_ = Phase::kLines;
    std::string line_;
    Bytes block_;
    size_t image_length_ = 0;  // known once the image's header has arrived
    bool unlocked_ = false;
    bool erased_ = false;
    bool image_ok_ = false;
    bool boot_armed_ = false;
    Bytes image_;
    uint32_t upgrades_ = 0;
};

}  // namespace devsim
