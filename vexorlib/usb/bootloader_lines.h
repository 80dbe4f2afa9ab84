#pragma once
// Collects the bootloader's reply bytes into lines ending with LF.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace vexor::usb {

class BootloaderLineReader {
  public:
    static constexpr std::size_t kCapacity = 8192;

    // Hands each completed line (its LF included) to `onLine`. A line longer than the capacity
    // is dropped from its start: the buffer restarts empty when it is full.
    void Feed(std::span<const std::uint8_t> bytes,
              const std::function<void(std::string_view)>& onLine);
    void Reset() { length_ = 0; }

  private:
    std::array<char, kCapacity> buffer_{};
    std::size_t length_ = 0;
};

}  // namespace vexor::usb
