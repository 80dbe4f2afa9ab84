/*
 * Drives a firmware upgrade as a state machine advanced by bootloader reply lines. Start sends "tf
 * 0", and each recognised reply in the expected state sends the next command. The run ends on
 * success, on any "30" reply, or when SendImage cannot deliver. The order is test block, unlock,
 * erase, unlock, program, image, then the final command after the CRC reply; a reply that arrives
 * in another state is ignored.
 */
#include "vexorlib/usb/bootloader_upgrade.h"

#include <algorithm>
#include <string>

#include "vexorlib.h"

namespace vexor::usb {
namespace {

// substr clamps to the line's length, so a line shorter than the prefix never matches.
bool Begins(std::string_view line, std::string_view prefix) {
    return line.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool BootloaderUpgrade::Start(std::span<const std::uint8_t> firmware, int packageLength) {
    // Zero-padded to at least kTestBlockSize, so the test-block write always has 512 bytes to
    // read, even for a shorter firmware.
    image_.assign(std::max(firmware.size(), kTestBlockSize), 0);
    std::copy(firmware.begin(), firmware.end(), image_.begin());
    imageLength_ = firmware.size();
    packageLength_ = packageLength;
    state_ = kTestSent;
    lastError_ = 0;
    running_ = true;
    if (WriteText("tf 0\r") == 0) {
        Finish(LIBERR_SEND);
        return false;
    }
    return true;
}

void BootloaderUpgrade::Abandon(int error) {
    // A run that already finished keeps its own result.
    if (running_) Finish(error);
}

void BootloaderUpgrade::Finish(int error) {
    lastError_ = error;
    running_ = false;
}

std::size_t BootloaderUpgrade::Write(std::span<const std::uint8_t> bytes) {
    return io_.write ? io_.write(bytes) : 0;
}

std::size_t BootloaderUpgrade::WriteText(std::string_view text) {
    return Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void BootloaderUpgrade::WriteGuarded(std::string_view command, std::string_view guard) {
    std::string text(command);
    text.append(" ").append(guard).append("\r");
    WriteText(text);
}

void BootloaderUpgrade::HandleLine(std::string_view line) {
    // Lines after the run ended (a late reply, a reply after an error) start nothing.
    if (!running_) return;
    // A reply beginning "30" fails the run in every state.
    if (Begins(line, "30")) {
        Finish(LIBERR_TRANSFER);
    } else if (Begins(line, "201 Send Firmware")) {
        if (state_ == kTestSent) {
            Write({image_.data(), kTestBlockSize});
            state_ = kBlockSent;
        } else if (state_ == kProgramSent) {
            SendImage();
        }
    } else if (Begins(line, "202 Test OK")) {
        if (state_ == kBlockSent) {
            if (io_.sleep) io_.sleep(1000);
            WriteGuarded("uf", kUnlockGuard);
            state_ = kUnlockSent;
        }
    } else if (Begins(line, "200 Command OK")) {
        switch (state_) {
            case kUnlockSent:
                WriteGuarded("ef", kEraseGuard);
                state_ = kEraseSent;
                break;
            case kEraseSent:
                WriteGuarded("uf", kUnlockGuard);
                state_ = kUnlockAgain;
                break;
            case kUnlockAgain:
                WriteGuarded("pf", kProgramGuard);
                state_ = kProgramSent;
                break;
            case kImageAccepted:
                WriteText("jf 10\r");
                Finish(0);
                break;
            default:
                break;
        }
    } else if (Begins(line, "204 CRC OK")) {
        WriteText("bf 400 MXBEACON UPGRADE\r");
        state_ = kImageAccepted;
    }
}

void BootloaderUpgrade::SendImage() {
    std::size_t position = 0;
    // Example: 10000 bytes go out as 4096, 4096 and 1808. With packageLength_ 500, progress
    // reports 4596, 8692 and 10500.
    while (position < imageLength_) {
        if (io_.transportUp && !io_.transportUp()) return Finish(LIBERR_TRANSFER);
        const std::span<const std::uint8_t> block(
            image_.data() + position, std::min(kImageWriteSize, imageLength_ - position));
        std::size_t written = Write(block);
        // A zero-byte write is retried after 10 ms pauses, up to kImageWriteRetries times, so one
        // block gets at most 12 attempts before the run fails.
        for (int retry = 0; written == 0; ++retry) {
            if (retry == kImageWriteRetries) return Finish(LIBERR_TRANSFER);
            if (io_.sleep) io_.sleep(10);
            written = Write(block);
        }
        // A write cut short by its time limit went out in part; the rest follows.
        position += std::min(written, block.size());
        if (io_.progress) io_.progress(packageLength_ + static_cast<int>(position));
    }
}

}  // namespace vexor::usb
