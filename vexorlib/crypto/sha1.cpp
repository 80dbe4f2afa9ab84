/*
 * Hashes messages with SHA-1 through a buffered context: Update fills a 64-byte block and hands
 * full blocks to the compressor chosen by Sha1Compressor, and Final appends padding and the 64-bit
 * bit length, writes the big-endian digest and resets the context. The second constructor resumes
 * from a saved chaining state.
 */
#include "vexorlib/crypto/sha1.h"

#include <algorithm>
#include <cstring>

#include "vexorlib/crypto/sha1_compress.h"

namespace vexor {

Sha1Context::Sha1Context() {
    Reset();
}

Sha1Context::Sha1Context(const uint32_t state[5], uint64_t bytesDone) {
    Reset();
    std::memcpy(h_, state, sizeof(h_));
    // The bytes already absorbed into `state` count toward the length that Final writes.
    bitCount_ = bytesDone * 8;
}

void Sha1Context::Reset() {
    std::memcpy(h_, kSha1InitialState, sizeof(h_));
    std::memset(block_, 0, sizeof(block_));
    index_ = 0;
    bitCount_ = 0;
}

void Sha1Context::Update(const void* data, size_t length) {
    if (length == 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const Sha1CompressFn compress = Sha1Compressor();
    bitCount_ += static_cast<uint64_t>(length) * 8;

    // A partly filled block is topped up first, returning if the data still does not complete it.
    if (index_ > 0) {
        const size_t take = std::min<size_t>(length, kSha1BlockSize - index_);
        std::memcpy(block_ + index_, bytes, take);
        index_ += static_cast<uint32_t>(take);
        bytes += take;
        length -= take;
        if (index_ < kSha1BlockSize) return;
        compress(h_, block_, 1);
        index_ = 0;
    }
    const size_t whole = length / kSha1BlockSize;
    if (whole > 0) {
        // Whole blocks are compressed straight from the caller's data, without copying.
        compress(h_, bytes, whole);
        bytes += whole * kSha1BlockSize;
        length -= whole * kSha1BlockSize;
    }
    std::memcpy(block_, bytes, length);
    index_ = static_cast<uint32_t>(length);
}

void Sha1Context::Final(uint8_t digest[kSha1DigestSize]) {
    const uint64_t bits = bitCount_;
    const Sha1CompressFn compress = Sha1Compressor();

    block_[index_++] = 0x80;
    // The 0x80 byte may leave fewer than 8 bytes for the length: with 56 bytes buffered, index_
    // becomes 57 and an extra block is needed; with 55 it becomes 56 and one block suffices.
    if (index_ > kSha1BlockSize - 8) {
        // No room for the length: it goes into a block of its own.
        std::memset(block_ + index_, 0, kSha1BlockSize - index_);
        compress(h_, block_, 1);
        index_ = 0;
    }
    std::memset(block_ + index_, 0, kSha1BlockSize - 8 - index_);
    for (int i = 0; i < 8; ++i) {
        block_[kSha1BlockSize - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    compress(h_, block_, 1);

    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(h_[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(h_[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(h_[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(h_[i]);
    }
    Reset();
}

void Sha1Digest(const void* data, size_t length, uint8_t digest[kSha1DigestSize]) {
    Sha1Context context;
    context.Update(data, length);
    context.Final(digest);
}

}  // namespace vexor
