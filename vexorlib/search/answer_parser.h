#pragma once
// Turning one received search datagram into a device record. Records may sit in the answer or
// the additional section; a datagram that fails any check is dropped whole.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexorlib.h"

namespace vexor {

// Largest datagram the search receives.
inline constexpr std::size_t kAnswerCapacity = 1024;

// Fills `record` from a service answer: PTR -> instance, SRV -> port and host, A -> IPv4 text,
// TXT -> path, device, eui and comment. Also sets `secure` and the device fallback. False when
// the datagram is not a response or is malformed; `record` is then left as it was.
bool ParseServiceAnswer(const std::uint8_t* data, std::size_t length, int adapterIndex,
                        _NETWORK& record);

// Looks for an A record of exactly 4 bytes owned by `hostName` (case-insensitive). On a match
// the record's IPv4 text and host are set (the last match of the datagram wins) and true is
// returned; otherwise `record` is left as it was.
bool ParseAddressAnswer(const std::uint8_t* data, std::size_t length, std::string_view hostName,
                        _NETWORK& record);

// Copies `value` into a text field of `width` bytes, cut to width - 1 and NUL-terminated.
void CopyCut(char* field, std::size_t width, std::string_view value);

}  // namespace vexor
