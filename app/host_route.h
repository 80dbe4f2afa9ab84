#pragma once
// A device found by the LAN search may answer on an adapter with an IPv4 address outside every
// subnet of that adapter (one still on a static address from another network). Before the main
// dialog connects to such a record, the connection is made to go straight through that adapter
// to the device. Nothing needs privilege and no routing table changes: the library binds its
// connect to that one address to the adapter. The state is the main dialog's `m_route`.

#include <cstdint>
#include <string>

struct HostRouteState {
    int adapterIndex = 0;      // the adapter of the record being connected
    std::string lastTarget;    // the last address handed to the library; empty at start
    std::string routeGateway;  // the adapter's first IPv4 address; empty when it has none
};

// 1 only for exactly four decimal numbers of one to three digits, each 0 to 255, separated by
// three '.' and nothing else (no sign, space or other character); else 0. Null gives 0.
int IsDottedQuad(const char* text);

// Writes the four numbers of a dotted quad, first first. 0 (and `out` zeroed) for a text that
// is none, so nothing beyond the four bytes is ever written.
int ParseIPv4Bytes(const char* text, std::uint8_t out[4]);

// 1 when target lies strictly between the network and broadcast addresses of address/mask (the
// two themselves count as outside); 0 otherwise or when a text is no dotted quad.
int IsInSubnet(const char* address, const char* mask, const char* target);

// 1 when the target lies in a subnet of the adapter with that index (loopback too), else 0.
// Sets adapterIndex, and routeGateway to the adapter's first IPv4 address (empty when the
// adapter is not there).
int IsOnAdapterSubnet(HostRouteState& route, int adapterIndex, const char* target);

// Makes the library reach the target on-link through route.adapterIndex: hands it the target
// when the target and routeGateway are dotted quads (the adapter exists); a new target replaces
// the last. Nothing else happens otherwise.
void AddHostRoute(HostRouteState& route, const char* target);
