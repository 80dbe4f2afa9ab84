#include "vexorlib/usb/bootloader_lines.h"

#include <string>

namespace vexor::usb {

void BootloaderLineReader::Feed(std::span<const std::uint8_t> bytes,
                                const std::function<void(std::string_view)>& onLine) {
    for (const std::uint8_t b : bytes) {
        if (length_ == kCapacity) length_ = 0;
        buffer_[length_++] = static_cast<char>(b);
        if (b == '\n') {
            // A copy: the handler may feed further bytes before it returns.
            const std::string line(buffer_.data(), length_);
            length_ = 0;
            onLine(line);
        }
    }
}

}  // namespace vexor::usb
