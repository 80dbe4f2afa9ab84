// The transfer buffer clears and grows by what was written: whatever was written, every byte
// outside the latest writes reads zero, and growing keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexorlib/session/transfer_buffer.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One operation of a case, run by Apply on the buffer and on the model alike; the clears use only
// the kind, so cases write them as {Step::kClear} and leave the other fields zero.
struct Step {
    enum Kind { kWrite, kClear, kSecureClear, kGrow } kind;
    std::size_t offset = 0;  // kWrite: where; kGrow: the new capacity
    std::size_t length = 0;
    std::uint8_t value = 0;
};

// The same steps on a plain vector.
void Apply(const Step& s, TransferBuffer& buffer, Bytes& model) {
    switch (s.kind) {
        case Step::kWrite: {
            const Bytes bytes(s.length, s.value);
            buffer.Write(s.offset, bytes);
            // The model takes bytes only inside its size, so every case keeps offset plus length
            // within the capacity at that point, e.g. 120 + 8 = 128 in the 128-byte case and 900 +
            // 100 = 1000 after growing to 1000.
            std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<long>(s.offset));
            break;
        }
        case Step::kClear:
            buffer.Clear();
            std::fill(model.begin(), model.end(), 0);
            break;
        case Step::kSecureClear:
            buffer.SecureClear();
            // Both kinds of clear are held to one result: every byte of the whole buffer reads
            // zero, not only the bytes written.
            std::fill(model.begin(), model.end(), 0);
            break;
        case Step::kGrow:
            // An ASSERT in this helper ends only Apply; the test goes on and reports the failure
            // under the case's trace.
            ASSERT_TRUE(buffer.Grow(s.offset));
            // A smaller request leaves the model alone, e.g. Grow(50) on 100 bytes keeps all 100.
            if (s.offset > model.size()) model.resize(s.offset, 0);
            break;
    }
}

TEST(TransferBuffer, EveryByteAsIfWholeBuffersWereClearedAndCopied) {
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"clear after a write at the start", 64, {{Step::kWrite, 0, 10, 1}, {Step::kClear}}},
        {"clear after writes that end far in",
         4096,
         {{Step::kWrite, 0, 8, 1},
          {Step::kWrite, 3000, 96, 2},
          {Step::kWrite, 100, 4, 3},
          {Step::kClear}}},
        {"a shorter write after a clear leaves no old tail",
         256,
         {{Step::kWrite, 0, 200, 7}, {Step::kClear}, {Step::kWrite, 0, 20, 8}}},
        {"a write up to the very end, then a secure clear",
         128,
         {{Step::kWrite, 120, 8, 9}, {Step::kSecureClear}}},
        {"growing keeps the written bytes, the rest zero",
         64,
         {{Step::kWrite, 0, 64, 4}, {Step::kGrow, 1000}, {Step::kWrite, 900, 100, 5}}},
        {"growing after a clear, then clearing the grown one",
         64,
         {{Step::kWrite, 10, 20, 6},
          {Step::kClear},
          {Step::kGrow, 300},
          {Step::kWrite, 250, 50, 1},
          {Step::kClear}}},
        {"asking for less never shrinks", 100, {{Step::kWrite, 90, 10, 3}, {Step::kGrow, 50}}},
        {"an empty write changes nothing", 16, {{Step::kWrite, 16, 0, 1}, {Step::kWrite, 4, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferBuffer buffer;
        ASSERT_TRUE(buffer.Allocate(c.capacity));
        // The model starts all zero, which is the state a fresh Allocate is expected to give.
        Bytes model(c.capacity, 0);
        for (const Step& s : c.steps) Apply(s, buffer, model);
        // Sizes are compared first, so the byte copy below reads no more than the buffer holds.
        ASSERT_EQ(buffer.size(), model.size());
        EXPECT_EQ(Bytes(buffer.data(), buffer.data() + buffer.size()), model);
    }
}

TEST(TransferBuffer, ReleasedAndReallocatedStartsZero) {
    TransferBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(32));
    buffer.Write(0, Bytes(32, 0xAA));
    // After Release the size reads zero, and the next Allocate must not bring back the 0xAA bytes,
    // even at a larger capacity.
    buffer.Release();
    EXPECT_EQ(buffer.size(), 0u);
    ASSERT_TRUE(buffer.Allocate(64));
    EXPECT_EQ(Bytes(buffer.data(), buffer.data() + 64), Bytes(64, 0));
}

}  // namespace
}  // namespace vexor
