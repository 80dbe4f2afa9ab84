/*
 * Holds outside data up to a fixed capacity and allocates memory only as writes reach further.
 * Write checks the bounds first; Reserve then grows the memory by doubling, starting at 4096 bytes
 * and never going past the capacity. When it grows, it copies the written bytes into zeroed memory
 * and scrubs the old block. Clear and SecureClear zero only the written prefix, which keeps every
 * reserved byte past written_ at zero.
 */
#include "vexorlib/session/bounded_buffer.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/crypto/secure_zero.h"

namespace vexor {
namespace {

// The first memory a write takes: one area window and then some.
constexpr std::size_t kFirstReserve = 4096;

}  // namespace

void BoundedBuffer::Grow(std::size_t capacity) {
    capacity_ = std::max(capacity_, capacity);
}

bool BoundedBuffer::Reserve(std::size_t size) {
    if (size <= reserved_) return true;
    // Write has already limited size to the capacity, so reserve is never below size. Example with
    // capacity 100000: the first write to 10 reserves max(10, 0, 4096) = 4096, and a later write
    // to 5000 reserves 8192. With capacity 3000, the first write reserves only 3000.
    const std::size_t reserve = std::min(capacity_, std::max({size, 2 * reserved_, kFirstReserve}));
    auto* grown = static_cast<std::uint8_t*>(std::calloc(reserve, 1));
    if (grown == nullptr) return false;
    if (written_ > 0) {
        std::memcpy(grown, bytes_.get(), written_);
        SecureZero(bytes_.get(), written_);  // what is given back may have been secret
    }
    bytes_.reset(grown);
    reserved_ = reserve;
    return true;
}

bool BoundedBuffer::Write(std::size_t offset, std::span<const std::uint8_t> bytes) {
    // Compares against capacity_ - offset instead of adding, so a huge offset or length cannot
    // wrap around.
    if (offset > capacity_ || bytes.size() > capacity_ - offset) return false;
    // An empty write succeeds without allocating or moving written_.
    if (bytes.empty()) return true;
    const std::size_t end = offset + bytes.size();
    if (!Reserve(end)) return false;
    std::memcpy(bytes_.get() + offset, bytes.data(), bytes.size());
    // written_ only moves forward. A gap left by a write at a higher offset reads zero, because
    // reserved memory past written_ is zero.
    written_ = std::max(written_, end);
    return true;
}

void BoundedBuffer::Clear() {
    if (written_ > 0) std::memset(bytes_.get(), 0, written_);
    written_ = 0;
}

void BoundedBuffer::SecureClear() {
    if (written_ > 0) SecureZero(bytes_.get(), written_);
    written_ = 0;
}

void BoundedBuffer::Release() {
    SecureClear();
    bytes_.reset();
    reserved_ = 0;
}

}  // namespace vexor
