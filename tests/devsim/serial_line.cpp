/*
 * Carries bytes between the host and the simulated device in one of two modes. In firmware mode a
 * probe byte followed by CR is answered directly, and everything else goes to the Device, whose
 * 5/2/3 handler can ask for a restart into the bootloader. In bootloader mode phase_ decides
 * whether input is read as CR-ended command lines, a 512-byte test block or an image. The commands
 * build on each other: unlock, erase, program, arm the boot, then jump, each gated by flags the
 * earlier ones set. A restart is only requested through the restart callback at the end of a
 * Receive call, never from inside one.
 */
#include "tests/devsim/serial_line.h"

#include <algorithm>
#include <array>

namespace devsim {
namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kFirstProbe = 0x21;  // '!'
constexpr uint8_t kLastProbe = 0x3E;   // '>'
constexpr int32_t kSwitchToBootloader = 100;

// Probe bytes run from 0x21 to 0x3E inclusive, so '#' (0x23) counts as a probe in both modes.
bool IsProbeByte(uint8_t b) {
    return b >= kFirstProbe && b <= kLastProbe;
}

// Reads the first four bytes as text and compares them with the six accepted section tags; the
// caller must supply at least four readable bytes.
bool IsFirmwareTag(const uint8_t* p) {
    static constexpr std::array<std::string_view, 6> kTags = {"fPs1", "fPs3", "fPs4",
                                                              "fPs5", "f4sP", "f1sP"};
    const std::string_view tag(reinterpret_cast<const char*>(p), 4);
    return std::find(kTags.begin(), kTags.end(), tag) != kTags.end();
}

// The section length its header gives; 0 when the header is not a firmware section's.
size_t SectionLength(const uint8_t* header) {
    if (!IsFirmwareTag(header)) return 0;
    // Both 16-bit fields count 16-byte units and are added. A header with 2 at offset 4 and 0 at
    // offset 10 gives (2 + 0) * 16 = 32 bytes.
    return (static_cast<size_t>(ReadLe16(header + 4)) + ReadLe16(header + 10)) * 16;
}

}  // namespace

// The sum wraps to a byte. For '!' (0x21): 0x21 ^ 0xA5 = 0x84, then 0x84 + 0x3C = 0xC0.
uint8_t ProbeAnswer(uint8_t probe) {
    return static_cast<uint8_t>((probe ^ 0xA5) + 0x3C);
}

// This is a bitwise MSB-first CRC with no reflection and no final XOR. Each byte goes into the top
// of the register before eight shift-and-divide steps.
uint16_t SectionCrc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0x1D0F;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
        }
    }
    return crc;
}

SerialLine::SerialLine(Device& firmware) : firmware_(firmware) {
    // The handler only sets restart_pending_. ReceiveFirmware calls restart after the whole chunk
    // has been passed on, so the reply is handled first.
    firmware_.SetHandler(5, 2, 3, [this](const Command& cmd) -> std::optional<Reply> {
        // An empty parameter list or a first parameter that is not an int gives nullopt. That
        // never equals 100, so both get the error reply.
        const auto value = cmd.params.empty() ? std::nullopt : cmd.params[0].AsInt32();
        if (value != kSwitchToBootloader) return Reply::Int(-1, true);
        restart_pending_ = true;
        return Reply::Int(0);
    });
}

void SerialLine::SetMode(Mode mode) {
    // Clears everything a restart would lose, including a half-received probe or line and the
    // Device's frame state. probes_, upgrades_ and the stored image_ survive.
    mode_ = mode;
    restart_pending_ = false;
    held_probe_ = -1;
    phase_ = Phase::kLines;
    line_.clear();
    block_.clear();
    image_length_ = 0;
    unlocked_ = erased_ = image_ok_ = boot_armed_ = false;
    firmware_.Reset();
}

void SerialLine::SendText(std::string_view text) {
    if (send) send(Bytes(text.begin(), text.end()));
}

void SerialLine::Receive(const uint8_t* p, size_t n) {
    if (mode_ == Mode::kFirmware) {
        ReceiveFirmware(p, n);
    } else {
        ReceiveBootloader(p, n);
    }
}

// Probes come only while the host has no frame under way: a probe byte, then CR.
void SerialLine::ReceiveFirmware(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        // The byte after a held probe settles it. A CR makes it a probe. Anything else sends the
        // held byte to the firmware as data, and the current byte is then looked at again without
        // being consumed.
        if (held_probe_ >= 0) {
            const auto probe = static_cast<uint8_t>(held_probe_);
            held_probe_ = -1;
            if (p[i] == kCr) {
                ++i;
                ++probes_;
                firmware_.Reset();  // a host that probes starts a new session
                if (new_session) new_session();
                if (send) send(Bytes{ProbeAnswer(probe)});
                continue;
            }
            firmware_.Receive(&probe, 1);
        }
        // A byte can only be a probe while the firmware is between frames. The first other byte
        // sends the rest of the chunk to the firmware in one call, so probes are looked for only
        // before frame data within a chunk.
        if (firmware_.between_frames() && IsProbeByte(p[i])) {
            held_probe_ = p[i++];
            continue;
        }
        firmware_.Receive(p + i, n - i);
        break;
    }
    if (restart_pending_) {
        restart_pending_ = false;
        if (restart) restart(Mode::kBootloader);
    }
}

void SerialLine::ReceiveBootloader(const uint8_t* p, size_t n) {
    // The mode_ test ends the loop when the drop fault switches modes in mid-chunk, so the bytes
    // after the drop are discarded.
    for (size_t i = 0; i < n && mode_ == Mode::kBootloader; ++i) {
        switch (phase_) {
            case Phase::kTestBlock:
                block_.push_back(p[i]);
                // The block is checked once exactly 512 bytes have arrived; later bytes in the
                // same chunk are read as lines again.
                if (block_.size() == kTestBlockSize) OnTestBlock();
                break;
            case Phase::kImage:
                OnImageByte(p[i]);
                break;
            case Phase::kLines:
                if (p[i] == kCr) {
                    // Moving the text out and clearing line_ before OnLine leaves line_ empty for
                    // the next command, whatever phase OnLine switches to.
                    const std::string line = std::move(line_);
                    line_.clear();
                    OnLine(line);
                } else if (line_.size() < kMaxLine) {
                    line_.push_back(static_cast<char>(p[i]));
                }
                break;
        }
    }
    // Only jf 10 sets this. The restart into firmware comes after the rest of the chunk has been
    // read.
    if (restart_pending_) {
        restart_pending_ = false;
        if (restart) restart(Mode::kFirmware);
    }
}

void SerialLine::OnLine(const std::string& line) {
    // True only for the exact text: word, one space, guard. Extra spaces or a different case do
    // not match.
    const auto guarded = [&](std::string_view word, std::string_view guard) {
        return line == std::string(word) + " " + std::string(guard);
    };
    // A one-character line in the probe range counts as a probe. With split_ready_line the same
    // ready text goes out in two send calls.
    if (line.size() == 1 && IsProbeByte(static_cast<uint8_t>(line[0]))) {
        ++probes_;
        if (faults.split_ready_line) {
            SendText("1");
            SendText("00 Ready\r\n");
        } else {
            SendText("100 Ready\r\n");
        }
    } else if (line == "tf 0") {
        block_.clear();
        phase_ = Phase::kTestBlock;
        SendText("201 Send Firmware\r\n");
    } else if (guarded("uf", kUnlockGuard)) {
        // Unlock and erase stay set until SetMode, so after a CRC error another pf works without
        // repeating them.
        unlocked_ = true;
        SendText("200 Command OK\r\n");
    } else if (guarded("ef", kEraseGuard)) {
        if (!unlocked_) return SendText("303 Locked\r\n");
        erased_ = true;
        SendText("200 Command OK\r\n");
    } else if (guarded("pf", kProgramGuard)) {
        // pf needs both earlier steps. It starts the image over from its first byte and drops any
        // partial one.
        if (!unlocked_ || !erased_) return SendText("303 Locked\r\n");
        block_.clear();
        image_length_ = 0;
        phase_ = Phase::kImage;
        SendText("201 Send Firmware\r\n");
        // The stall is requested after the 201 reply has been sent.
        if (faults.stall_image_ms != 0 && pause_reading) pause_reading(faults.stall_image_ms);
    } else if (line == "bf 400 MXBEACON UPGRADE") {
        if (!image_ok_) return SendText("306 No image\r\n");
        boot_armed_ = true;
        SendText("200 Command OK\r\n");
    } else if (line == "jf 10") {
        // jf 10 sends no text; success shows only as the restart after the chunk.
        if (!boot_armed_) return SendText("306 No image\r\n");
        ++upgrades_;
        restart_pending_ = true;
    } else if (line.rfind("uf ", 0) == 0 || line.rfind("ef ", 0) == 0 ||
               line.rfind("pf ", 0) == 0) {
        // Reached only when the guarded forms above did not match. A uf/ef/pf with any other guard
        // gets 302, other text gets 300, and an empty line gets no answer.
        SendText("302 Bad guard\r\n");
    } else if (!line.empty()) {
        SendText("300 Unknown command\r\n");
    }
}

void SerialLine::OnTestBlock() {
    phase_ = Phase::kLines;
    // The first 16 bytes of the test block are read as a section header. A missing tag gives 0,
    // which fails the range check, as does a length over kMaxImage.
    const size_t length = SectionLength(block_.data());
    if (length < 16 || length > kMaxImage) return SendText("301 Test failed\r\n");
    SendText("202 Test OK\r\n");
}

void SerialLine::OnImageByte(uint8_t b) {
    block_.push_back(b);
    // This is checked before the header, so the drop can happen anywhere in the image, even within
    // its first 16 bytes. Setting mode_ ends ReceiveBootloader's loop.
    if (faults.drop_after_image_bytes != 0 && block_.size() >= faults.drop_after_image_bytes) {
        phase_ = Phase::kLines;
        mode_ = Mode::kFirmware;  // nothing more is read from this port
        if (drop) drop();
        return;
    }
    // The length is read once, when the 16-byte header is complete. A length of exactly 16
    // finishes the image on that same byte.
    if (image_length_ == 0 && block_.size() == 16) {
        image_length_ = SectionLength(block_.data());
        // After the 301, phase_ is lines again, so any remaining image bytes are read as command
        // text.
        if (image_length_ < 16 || image_length_ > kMaxImage) {
            phase_ = Phase::kLines;
            return SendText("301 Bad image\r\n");
        }
    }
    if (image_length_ != 0 && block_.size() == image_length_) FinishImage();
}

void SerialLine::FinishImage() {
    phase_ = Phase::kLines;
    // A nonzero low nibble in byte 13 starts the CRC at offset 10, otherwise at 16. The stored
    // little-endian CRC at offset 8 lies outside the checked range either way.
    const size_t from = (block_[13] & 0x0F) != 0 ? 10 : 16;
    if (SectionCrc16(block_.data() + from, block_.size() - from) != ReadLe16(block_.data() + 8)) {
        // A bad CRC clears image_ok_, but image_ still holds the last good image.
        image_ok_ = false;
        return SendText("305 CRC error\r\n");
    }
    image_ = block_;
    image_ok_ = true;
    SendText("204 CRC OK\r\n");
}

}  // namespace devsim
