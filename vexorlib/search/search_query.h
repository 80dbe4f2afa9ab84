#pragma once
// The DNS-style queries of the LAN search, as bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexor {

// Capacity of a built query, header included.
inline constexpr std::size_t kQueryCapacity = 256;

struct QueryBuffer {
    std::uint8_t bytes[kQueryCapacity] = {};
    std::size_t length = 0;
};

// "<subtype>._vexor._tcp.local", or "_vexor._tcp.local" for an empty subtype.
std::string ServiceQueryName(std::string_view subtype);

// A name of the ".local" domain that can be written as DNS labels: longer than 6 characters, not
// beginning with ".", ending ".local" in any case, every label 1 to 63 bytes.
bool IsLocalName(std::string_view name);

// The service query: the name (QTYPE any) and an additional TXT record "rdt=<responseMs>",
// "rdm=0". Mode 0 asks for unicast answers. False when the query would not fit.
bool BuildServiceQuery(std::string_view name, int mode, int responseMs, QueryBuffer& out);

// The address (A) query for a host name, without additional records.
bool BuildAddressQuery(std::string_view name, int mode, QueryBuffer& out);

}  // namespace vexor
