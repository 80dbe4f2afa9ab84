// The device settings block ("eVnS"): decode into the ENVSInfo record, write the record back into
// the same items, read the product name, copy the values of a stored block into the current one.
// Items the codec does not know are carried through untouched.
//
// bufferLength is how many bytes of block may be read (and written); a header whose total length
// exceeds it is refused as a bad item length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vexorlib.h"

namespace vexor {

inline constexpr char kEnvsMagic[4] = {'e', 'V', 'n', 'S'};
inline constexpr size_t kWlanPskSize = 32;

// Makes the 32-byte WLAN pre-shared key from a passphrase (or 64 hexadecimal digits) and an SSID,
// both NUL-terminated.
using WlanPskDeriver = void (*)(const char* passphrase, const char* ssid, uint8_t out[32]);

int DecodeEnvs(const uint8_t* block, size_t bufferLength, ENVSInfo* out);
int EncodeEnvs(uint8_t* block, size_t bufferLength, const ENVSInfo* in, WlanPskDeriver derive);

// The product name (item 12/0) up to its first zero byte; nothing when the item is absent.
std::optional<std::string_view> ProductName(const uint8_t* block, size_t bufferLength);

// Copies each item of source (except the product name) into the destination item of the same
// type, sub and length. Refused (false, destination unchanged) when the product names differ or
// the source is not an intact device settings block.
bool CopyEnvs(uint8_t* destination, size_t destinationLength, const uint8_t* source,
              size_t sourceLength);

// Bit 2 of the flag word (IPv4 address by DHCP) of a block as read from the device; length is
// what the read returned. IsDHCP reads the block as GetENVS does into a 65536-byte work buffer,
// answers 0 for a result below 1, and otherwise this (a failed decode leaves the flags zero).
uint8_t DhcpFlagOfBlock(const uint8_t* block, size_t length);

}  // namespace vexor
