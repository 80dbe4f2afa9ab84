/*
 * Encodes and decodes the parameter lists and frame headers of the device's wire format. A
 * parameter is a 4-byte head (zero byte, type code, big-endian length word) followed by its value,
 * padded with zero bytes to a multiple of four. AppendParam writes this form and ParseParams reads
 * it back into Param values, whose accessors check type and size. BuildFrame puts a marker, the
 * type and sequence, and the body length in front of a body that is already encoded. All integers
 * are big-endian except in ReadLe16.
 */
#include "tests/devsim/wire_format.h"

#include <cassert>

namespace devsim {
namespace {

constexpr size_t kParamHeader = 4;

// 0 means no fixed length; only the two integer types have their size checked.
size_t ExpectedValueLength(ValueType type) {
    switch (type) {
        case ValueType::kInt32:
            return 4;
        case ValueType::kInt64:
            return 8;
        default:
            return 0;  // any length
    }
}

// Only four type codes parse; any other code makes the whole list fail.
bool KnownType(uint8_t t) {
    return t == 2 || t == 3 || t == 6 || t == 7;
}

}  // namespace

std::optional<int32_t> Param::AsInt32() const {
    if (type != ValueType::kInt32 || value.size() != 4) return std::nullopt;
    // The bytes are read big-endian and reinterpreted as signed, so FF FF FF FF gives -1.
    return static_cast<int32_t>(ReadBe32(value.data()));
}

std::optional<int64_t> Param::AsInt64() const {
    if (type != ValueType::kInt64 || value.size() != 8) return std::nullopt;
    // The high half comes first on the wire.
    uint64_t v = (uint64_t{ReadBe32(value.data())} << 32) | ReadBe32(value.data() + 4);
    return static_cast<int64_t>(v);
}

std::string Param::AsText() const {
    std::string s(value.begin(), value.end());
    // Stops at the first NUL, which drops TextParam's terminator; a value with no NUL is taken
    // whole.
    return s.substr(0, s.find('\0'));
}

Param IntParam(int32_t value) {
    Param p{ValueType::kInt32, {}};
    AppendBe32(p.value, static_cast<uint32_t>(value));
    return p;
}

Param Int64Param(int64_t value) {
    Param p{ValueType::kInt64, {}};
    auto v = static_cast<uint64_t>(value);
    AppendBe32(p.value, static_cast<uint32_t>(v >> 32));
    AppendBe32(p.value, static_cast<uint32_t>(v));
    return p;
}

Param TextParam(std::string_view text) {
    Param p{ValueType::kText, Bytes(text.begin(), text.end())};
    // The terminating NUL counts in the value length, so "abc" encodes as 4 value bytes.
    p.value.push_back(0);
    return p;
}

Param BinaryParam(Bytes bytes) {
    return Param{ValueType::kBinary, std::move(bytes)};
}

uint16_t ReadBe16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void AppendBe16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void AppendBe32(Bytes& out, uint32_t v) {
    AppendBe16(out, static_cast<uint16_t>(v >> 16));
    AppendBe16(out, static_cast<uint16_t>(v));
}

void AppendParam(Bytes& out, const Param& param) {
    const size_t len = param.value.size();
    // The length word holds the padded length, with the pad count in its two low bits, which are
    // zero in any multiple of four. A 6-byte value pads to 8 with 2 pad bytes and is encoded as
    // 0x000A.
    const size_t padded = (len + 3) & ~size_t{3};
    const size_t pad = padded - len;
    assert(padded <= 0xFFFC);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(param.type));
    AppendBe16(out, static_cast<uint16_t>(padded | pad));
    out.insert(out.end(), param.value.begin(), param.value.end());
    out.insert(out.end(), pad, 0);
}

std::optional<std::vector<Param>> ParseParams(const uint8_t* p, size_t n) {
    std::vector<Param> params;
    size_t at = 0;
    while (at < n) {
        // An empty input gives an empty list. Any leftover shorter than a head fails the whole
        // parse.
        if (n - at < kParamHeader) return std::nullopt;
        const uint8_t* h = p + at;
        if (h[0] != 0 || !KnownType(h[1])) return std::nullopt;
        const uint16_t encoded = ReadBe16(h + 2);
        const size_t padded = encoded & ~3u;
        const size_t pad = encoded & 3u;
        // pad may not exceed padded, so the value length cannot underflow, and the padded value
        // must fit in the bytes that remain.
        if (pad > padded || padded > n - at - kParamHeader) return std::nullopt;
        const auto type = static_cast<ValueType>(h[1]);
        const size_t len = padded - pad;
        const size_t expected = ExpectedValueLength(type);
        // Pad bytes are skipped without a check that they are zero.
        if (expected != 0 && len != expected) return std::nullopt;
        const uint8_t* v = h + kParamHeader;
        params.push_back(Param{type, Bytes(v, v + len)});
        at += kParamHeader + padded;
    }
    return params;
}

Bytes BuildFrame(FrameType type, uint8_t seq, const Bytes& body) {
    assert(body.size() <= kMaxFrameBody);
    Bytes frame;
    frame.reserve(kHeaderSize + body.size());
    frame.push_back(kFrameMark);
    // The type goes in the high nibble and the sequence in the low one; sequence values above 15
    // wrap, so 17 is sent as 1.
    frame.push_back(static_cast<uint8_t>((static_cast<uint8_t>(type) << 4) | (seq & 0x0F)));
    // The length field counts only the body, not the header.
    AppendBe16(frame, static_cast<uint16_t>(body.size()));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

}  // namespace devsim
