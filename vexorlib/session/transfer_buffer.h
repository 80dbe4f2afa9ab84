#pragma once
// The session's transfer buffer: zeroed memory of a given capacity that remembers how far it was
// written since it was last cleared. Clearing and growing then touch only those bytes, so a
// buffer of megabytes costs nothing for the many small transfers, and its untouched pages are
// never even mapped in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace vexor {

class TransferBuffer {
  public:
    // `capacity` zero bytes; false when the memory could not be had (the buffer is then empty).
    bool Allocate(std::size_t capacity);
    // More capacity, the written bytes kept and the rest zero; false (and unchanged) when the
    // memory could not be had. Never shrinks.
    bool Grow(std::size_t capacity);
    void Release();

    std::size_t size() const { return capacity_; }
    const std::uint8_t* data() const { return bytes_.get(); }
    // Copies `bytes` to `offset`; the caller keeps offset + bytes.size() within size().
    void Write(std::size_t offset, std::span<const std::uint8_t> bytes);
    // All bytes zero again. The secure form is for contents that may be secret.
    void Clear();
    void SecureClear();

  private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes_;
    std::size_t capacity_ = 0;
    std::size_t written_ = 0;  // bytes past this are zero
};

}  // namespace vexor
