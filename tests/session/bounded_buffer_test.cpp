// The bounded buffer against a plain vector of its capacity: whatever was written, cleared or
// grown, the written bytes read as the vector's, bytes no write reached read zero, and no write
// ends past the capacity, however the memory behind it was taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexorlib/session/bounded_buffer.h"

namespace vexor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One operation on the buffer. For kGrow, offset holds the new capacity. A write puts length
// copies of value at offset.
struct Step {
    enum Kind { kWrite, kClear, kSecureClear, kGrow, kRelease } kind;
    std::size_t offset = 0;  // kWrite: where; kGrow: the new capacity
    std::size_t length = 0;
    std::uint8_t value = 0;
};

// The plain model: the whole capacity as a vector, and how far it was written.
struct Model {
    Bytes bytes;
    // The end of the furthest non-empty write. Any clearing step or release sets it back to 0.
    std::size_t written = 0;
};

// Applies the step to the buffer and mirrors its expected effect in the model. Write must return
// true exactly when offset + length fits the capacity, and a refused write changes nothing. With
// capacity 100, a write of 41 bytes at 60 ends at 101 and is refused, and so is an empty write at
// 101.
void Apply(const Step& s, BoundedBuffer& buffer, Model& model) {
    switch (s.kind) {
        case Step::kWrite: {
            const Bytes bytes(s.length, s.value);
            const bool fits = s.offset + s.length <= model.bytes.size();
            EXPECT_EQ(buffer.Write(s.offset, bytes), fits) << "write at " << s.offset;
            if (fits) {
                std::copy(bytes.begin(), bytes.end(),
                          model.bytes.begin() + static_cast<long>(s.offset));
                // An empty write that fits does not move the end. An empty write at 16 with
                // capacity 16 is accepted and leaves written at 0.
                if (s.length > 0) model.written = std::max(model.written, s.offset + s.length);
            }
            break;
        }
        case Step::kClear:
        case Step::kSecureClear:
        case Step::kRelease:
            if (s.kind == Step::kClear) buffer.Clear();
            if (s.kind == Step::kSecureClear) buffer.SecureClear();
            if (s.kind == Step::kRelease) buffer.Release();
            // Clear, SecureClear and Release are modelled the same way: every byte reads zero
            // again and nothing counts as written, while the capacity is unchanged.
            std::fill(model.bytes.begin(), model.bytes.end(), 0);
            model.written = 0;
            break;
        case Step::kGrow:
            buffer.Grow(s.offset);
            // A smaller request leaves the capacity as it is. Grow(50) on a capacity of 100 keeps
            // 100.
            if (s.offset > model.bytes.size()) model.bytes.resize(s.offset, 0);
            break;
    }
}

TEST(BoundedBuffer, ReadsAsAPlainVectorOfItsCapacity) {
    struct Case {
        const char* name;
        std::size_t capacity;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"nothing written yet", 64, {}},
        {"clear after a write at the start", 64, {{Step::kWrite, 0, 10, 1}, {Step::kClear}}},
        {"writes far apart: the gap reads zero",
         1 << 20,
         {{Step::kWrite, 0, 8, 1}, {Step::kWrite, 30000, 96, 2}, {Step::kWrite, 100, 4, 3}}},
        {"windows one after another take memory in steps and keep every earlier byte",
         1 << 20,
         {{Step::kWrite, 0, 1024, 1},
          {Step::kWrite, 1024, 1024, 2},
          {Step::kWrite, 2048, 3000, 3},
          {Step::kWrite, 5048, 9000, 4},
          {Step::kWrite, 14048, 60000, 5}}},
        {"a shorter write after a clear leaves no old tail",
         256,
         {{Step::kWrite, 0, 200, 7}, {Step::kClear}, {Step::kWrite, 0, 20, 8}}},
        {"a write up to the very end, then a secure clear",
         128,
         {{Step::kWrite, 120, 8, 9}, {Step::kSecureClear}}},
        {"a write one byte past the end is refused whole",
         100,
         {{Step::kWrite, 0, 50, 1}, {Step::kWrite, 60, 41, 2}, {Step::kWrite, 101, 0, 3}}},
        {"a write beyond a capacity larger than the first memory taken",
         6000,
         {{Step::kWrite, 0, 10, 1}, {Step::kWrite, 5990, 10, 2}, {Step::kWrite, 5995, 6, 3}}},
        {"growing keeps the written bytes and lets longer writes in",
         64,
         {{Step::kWrite, 0, 64, 4},
          {Step::kWrite, 900, 100, 5},
          {Step::kGrow, 1000},
          {Step::kWrite, 900, 100, 5}}},
        {"growing after a clear, then clearing the grown one",
         64,
         {{Step::kWrite, 10, 20, 6},
          {Step::kClear},
          {Step::kGrow, 300},
          {Step::kWrite, 250, 50, 1},
          {Step::kClear}}},
        {"asking for less never shrinks",
         100,
         {{Step::kWrite, 90, 10, 3}, {Step::kGrow, 50}, {Step::kWrite, 95, 5, 4}}},
        {"an empty write changes nothing", 16, {{Step::kWrite, 16, 0, 1}, {Step::kWrite, 4, 2, 2}}},
        {"released memory comes back zero and the capacity stays",
         8192,
         {{Step::kWrite, 0, 5000, 0xAA},
          {Step::kRelease},
          {Step::kWrite, 7000, 10, 1},
          {Step::kWrite, 8190, 3, 2}}},
    };
    // Each case starts from a fresh buffer and a model of zeros of the same capacity.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedBuffer buffer(c.capacity);
        Model model{Bytes(c.capacity, 0)};
        for (const Step& s : c.steps) Apply(s, buffer, model);
        ASSERT_EQ(buffer.capacity(), model.bytes.size());
        const auto written = buffer.written();
        ASSERT_EQ(written.size(), model.written);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), model.bytes.begin()));
        // Whatever a write reaches next reads as the model does there: zero past the end.
        const std::size_t rest = model.bytes.size() - model.written;
        if (rest > 0) {
            const std::uint8_t probe = 0xEE;
            ASSERT_TRUE(buffer.Write(model.bytes.size() - 1, {&probe, 1}));
            model.bytes.back() = probe;
            const auto all = buffer.written();
            ASSERT_EQ(all.size(), model.bytes.size());
            EXPECT_TRUE(std::equal(all.begin(), all.end(), model.bytes.begin()));
        }
    }
}

}  // namespace
}  // namespace vexor
