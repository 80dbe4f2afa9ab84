/*
 * Parses dotted-quad IPv4 texts into bytes and tests whether a target lies inside an address/mask
 * subnet. IsOnAdapterSubnet runs that test over each IPv4 address of one adapter and notes an
 * address as routeGateway. AddHostRoute then hands the target to the library for that adapter only
 * when both texts parse. The two share the caller's HostRouteState, so AddHostRoute relies on
 * IsOnAdapterSubnet having run first for the same adapter.
 */
#include "app/host_route.h"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

#include "platform/core/network_adapters.h"
#include "vexorlib.h"

namespace {

constexpr int kFields = 4;
constexpr int kMaxDigits = 3;

std::uint32_t BigEndian(const std::uint8_t b[4]) {
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

std::string AddressText(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, text, sizeof text) != nullptr ? text : "";
}

}  // namespace

int ParseIPv4Bytes(const char* text, std::uint8_t out[4]) {
    std::uint8_t bytes[kFields] = {};
    int field = 0;
    int digits = 0;
    unsigned value = 0;
    // A null text skips the loop; otherwise the loop ends only by a break or the return at the
    // terminator.
    for (const char* p = text; p != nullptr; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned>(c - '0');
            // A fourth digit or a value over 255 fails the text, so "256" and "0001" both stop
            // here.
            if (++digits > kMaxDigits || value > 255) break;
            continue;
        }
        // A separator must follow at least one digit, so "1..2.3" and ".1.2.3" fail.
        if ((c != '.' && c != '\0') || digits == 0) break;
        bytes[field++] = static_cast<std::uint8_t>(value);
        // Four fields before the end, as in "1.2.3.4.5", fail, and so does an end before four, as
        // in "1.2.3".
        if (c == '\0' || field == kFields) {
            if (c == '\0' && field == kFields) {
                std::copy(bytes, bytes + kFields, out);
                return 1;
            }
            break;
        }
        digits = 0;
        value = 0;
    }
    std::fill(out, out + kFields, 0);
    return 0;
}

int IsDottedQuad(const char* text) {
    std::uint8_t ignored[kFields];
    return ParseIPv4Bytes(text, ignored);
}

int IsInSubnet(const char* address, const char* mask, const char* target) {
    std::uint8_t a[kFields], m[kFields], t[kFields];
    if (!ParseIPv4Bytes(address, a) || !ParseIPv4Bytes(mask, m) || !ParseIPv4Bytes(target, t)) {
        return 0;
    }
    const std::uint32_t network = BigEndian(a) & BigEndian(m);
    const std::uint32_t broadcast = BigEndian(a) | ~BigEndian(m);
    const std::uint32_t value = BigEndian(t);
    return network < value && value < broadcast ? 1 : 0;
}

int IsOnAdapterSubnet(HostRouteState& route, int adapterIndex, const char* target) {
    route.adapterIndex = adapterIndex;
    route.routeGateway.clear();
    std::vector<platform::AdapterAddress> addresses;
    if (adapterIndex < 1 ||
        platform::ListIPv4AddressesOf(static_cast<unsigned>(adapterIndex), addresses) !=
            platform::AdapterListResult::Ok) {
        return 0;
    }
    for (const platform::AdapterAddress& entry : addresses) {
        const std::string address = AddressText(entry.address);
        if (IsInSubnet(address.c_str(), AddressText(entry.netmask).c_str(), target)) return 1;
        // routeGateway takes the first tested address that does not hold the target; when the
        // first address matches, the function returns first and routeGateway stays empty.
        if (route.routeGateway.empty()) route.routeGateway = address;
    }
    return 0;
}

void AddHostRoute(HostRouteState& route, const char* target) {
    if (!IsDottedQuad(target) || !IsDottedQuad(route.routeGateway.c_str())) return;
    SetOnLinkTarget(target, route.adapterIndex);
    route.lastTarget = target;
}
