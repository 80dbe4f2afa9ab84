#pragma once
// Reading (possibly compressed) DNS names out of a received datagram, with every read bounded.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vexor {

// Record types and the Internet class.
inline constexpr std::uint16_t kTypeA = 1;
inline constexpr std::uint16_t kTypePtr = 12;
inline constexpr std::uint16_t kTypeTxt = 16;
inline constexpr std::uint16_t kTypeSrv = 33;
inline constexpr std::uint16_t kTypeAny = 255;
inline constexpr std::uint16_t kClassIn = 1;

// Longest name accepted, in text form.
inline constexpr std::size_t kMaxNameText = 255;

// Reads the name at `pos` as dotted text. Labels read before the first compression pointer must
// end by `directEnd` (a record's data end, or the datagram's end); pointers may reach anywhere
// before `length` but only ever backwards, so that no name can loop. On success `next` is the
// position right after the name in place. False for anything malformed.
bool ReadDnsName(const std::uint8_t* data, std::size_t length, std::size_t pos,
                 std::size_t directEnd, std::string& name, std::size_t& next);

}  // namespace vexor
