/*
 * Manages one zero-filled block from calloc. Allocate replaces the block, Grow moves the written
 * prefix into a larger zeroed block, and Write copies bytes in and raises the written mark. Both
 * clears zero only up to that mark, which is enough because every byte past it is kept zero.
 */
#include "vexorlib/session/transfer_buffer.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/crypto/secure_zero.h"

namespace vexor {
namespace {

// calloc hands out fresh pages as they are, without writing a byte.
std::uint8_t* ZeroedBytes(std::size_t capacity) {
    // A zero capacity still asks for one byte, so a null result means only that the allocation
    // failed.
    return static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(capacity, 1), 1));
}

}  // namespace

bool TransferBuffer::Allocate(std::size_t capacity) {
    Release();
    bytes_.reset(ZeroedBytes(capacity));
    if (!bytes_) return false;
    capacity_ = capacity;
    return true;
}

bool TransferBuffer::Grow(std::size_t capacity) {
    if (capacity <= capacity_) return true;
    std::uint8_t* grown = ZeroedBytes(capacity);
    if (grown == nullptr) return false;
    // Only the written prefix needs copying, because calloc has already zeroed the rest of the new
    // block.
    if (written_ > 0) std::memcpy(grown, bytes_.get(), written_);
    bytes_.reset(grown);
    capacity_ = capacity;
    return true;
}

void TransferBuffer::Release() {
    bytes_.reset();
    capacity_ = 0;
    written_ = 0;
}

void TransferBuffer::Write(std::size_t offset, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::memcpy(bytes_.get() + offset, bytes.data(), bytes.size());
    written_ = std::max(written_, offset + bytes.size());
}

void TransferBuffer::Clear() {
    if (written_ > 0) std::memset(bytes_.get(), 0, written_);
    written_ = 0;
}

void TransferBuffer::SecureClear() {
    if (written_ > 0) SecureZero(bytes_.get(), written_);
    written_ = 0;
}

}  // namespace vexor
