#pragma once
// Hand-made DNS datagrams for the parser tests, written out byte by byte so that each test can
// place names, pointers and lengths exactly where its fault needs them.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vexor::test {

class Datagram {
  public:
    std::vector<std::uint8_t> bytes;

    // Header with the given counts; flags 0x8400 is an authoritative response.
    Datagram& Header(std::uint16_t flags, std::uint16_t qd, std::uint16_t an, std::uint16_t ns,
                     std::uint16_t ar) {
        U16(0);
        U16(flags);
        U16(qd);
        U16(an);
        U16(ns);
        U16(ar);
        return *this;
    }
    Datagram& U8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Datagram& U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v >> 8));
        return U8(static_cast<std::uint8_t>(v));
    }
    Datagram& U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v >> 16));
        return U16(static_cast<std::uint16_t>(v));
    }
    Datagram& Raw(std::string_view text) {
        for (char c : text) U8(static_cast<std::uint8_t>(c));
        return *this;
    }
    // Labels of a dotted name, without the terminating zero.
    Datagram& Labels(std::string_view name) {
        std::size_t start = 0;
        while (start < name.size()) {
            std::size_t dot = name.find('.', start);
            if (dot == std::string_view::npos) dot = name.size();
            U8(static_cast<std::uint8_t>(dot - start));
            Raw(name.substr(start, dot - start));
            start = dot + 1;
        }
        return *this;
    }
    Datagram& Name(std::string_view name) { return Labels(name).U8(0); }
    Datagram& Pointer(std::uint16_t offset) {
        return U16(static_cast<std::uint16_t>(0xC000 | offset));
    }
    std::size_t Here() const { return bytes.size(); }

    // TYPE, CLASS, TTL and an RDLENGTH; returns the RDLENGTH position so it can be patched.
    std::size_t RecordHead(std::uint16_t type, std::uint16_t rdLength, std::uint16_t cls = 1) {
        U16(type).U16(cls).U32(120);
        const std::size_t at = Here();
        U16(rdLength);
        return at;
    }
    // Sets the RDLENGTH at `at` to the bytes written since it.
    void PatchLength(std::size_t at) {
        const std::size_t length = Here() - at - 2;
        bytes[at] = static_cast<std::uint8_t>(length >> 8);
        bytes[at + 1] = static_cast<std::uint8_t>(length);
    }
    Datagram& Txt(std::initializer_list<std::string_view> strings) {
        const std::size_t at = RecordHead(16, 0);
        for (std::string_view s : strings) {
            U8(static_cast<std::uint8_t>(s.size()));
            Raw(s);
        }
        PatchLength(at);
        return *this;
    }
    Datagram& A(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        RecordHead(1, 4);
        return U8(a).U8(b).U8(c).U8(d);
    }
    Datagram& SrvHead(std::uint16_t port, std::uint16_t rdLength) {
        RecordHead(33, rdLength);
        return U16(0).U16(0).U16(port);
    }
};

}  // namespace vexor::test
