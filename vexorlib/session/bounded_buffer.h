#pragma once
// A buffer for outside data (the session's transfer buffer and its block copies): a stated
// capacity that no write ever passes, and memory taken only as bytes are written (in doubling
// steps, never beyond the capacity). A session that moves a few kilobytes then holds a few
// kilobytes, however large the device's buffer is, and clearing touches only what was written
// since the last clear.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace vexor {

class BoundedBuffer {
  public:
    explicit BoundedBuffer(std::size_t capacity) : capacity_(capacity) {}

    std::size_t capacity() const { return capacity_; }
    // A larger capacity; asking for less changes nothing.
    void Grow(std::size_t capacity);

    // Every byte up to the end of the furthest write since the last clear; bytes that no write
    // reached in between read zero.
    std::span<const std::uint8_t> written() const { return {bytes_.get(), written_}; }
    const std::uint8_t* data() const { return bytes_.get(); }
    // Copies `bytes` to `offset`. False, and nothing written, when they would end past the
    // capacity or the memory for them could not be had.
    bool Write(std::size_t offset, std::span<const std::uint8_t> bytes);
    // Nothing written any more; the memory stays for the next writes. The secure form is for
    // contents that may be secret.
    void Clear();
    void SecureClear();
    // Clears securely and gives the memory back; the capacity stays.
    void Release();

  private:
    bool Reserve(std::size_t size);

    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t capacity_;
    std::size_t reserved_ = 0;  // bytes of memory held, all zero past written_
    std::size_t written_ = 0;
};

}  // namespace vexor
