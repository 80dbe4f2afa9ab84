// The device's side of the LAN service search: reading the query, and the answer datagrams a
// device sends (PTR, SRV, TXT and A records, names compressed as responders do), plus the
// malformed datagrams a host must drop. Written from the device's side; no library code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/devsim/wire_format.h"

namespace devsim {

inline constexpr uint16_t kTypeA = 1;
inline constexpr uint16_t kTypePtr = 12;
inline constexpr uint16_t kTypeTxt = 16;
inline constexpr uint16_t kTypeAaaa = 28;
inline constexpr uint16_t kTypeSrv = 33;
inline constexpr uint16_t kTypeAny = 255;

// One device as the search sees it. Instances beginning "vdb-wss" offer the secure transport.
struct SearchDevice {
    std::string instance;  // first label of the instance name
    std::string host;      // first label of the host name
    uint16_t port = 80;
    uint32_t address = 0;  // IPv4, host order
    std::vector<std::string> txt;
};

struct SearchQuery {
    std::string name;  // lower case, dotted, no final dot
    uint16_t type = 0;
    uint32_t rdt_ms = 0;  // the response time the host asked for ("rdt=" in its TXT)
};

// The first question of a query; nothing for answers and unreadable datagrams.
std::optional<SearchQuery> ParseSearchQuery(const uint8_t* p, size_t n);

// The answer of `device` to a query for `service` (dotted, no final dot): PTR, SRV, TXT and A
// in the answer section.
Bytes DeviceAnswer(const std::string& service, const SearchDevice& device);
// The answer to an A query for `host` ("name.local"): a decoy A, the A asked for, an AAAA.
Bytes AddressAnswer(const std::string& host, uint32_t address);
// Datagrams that must be dropped whole: cut short, a TXT string with a NUL, a pointer loop.
std::vector<Bytes> MalformedAnswers(const std::string& service);

// The fixed devices of the end-to-end search tests, and `count` generated ones.
std::vector<SearchDevice> FixedSearchDevices();
std::vector<SearchDevice> GeneratedSearchDevices(int count);

}  // namespace devsim
