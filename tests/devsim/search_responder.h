// The devices answering the LAN service search on the interfaces they are given: one datagram
// per device, unicast to the querier, optionally twice, spread over the asked response time, or
// mixed with malformed datagrams. Only for network namespaces made by the tests.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "tests/devsim/search_answers.h"

namespace devsim {

struct ResponderOptions {
    std::vector<std::string> listen;  // IPv4 addresses whose interfaces join the group
    std::string ready_file;           // written once the responder listens
    int count = 0;                    // generated devices instead of the fixed ones
    bool spread = false;              // answers spread over 0.8 of the asked response time
    bool faults = false;              // malformed datagrams mixed in
    bool duplicate = false;           // every answer sent twice
    std::string service = "_pkg._sub._vexor._tcp.local";
    std::vector<SearchDevice> devices;  // set: these instead of the fixed or generated ones
};

// Serves until *stop is set; 0, or 1 with a message on standard error when it cannot start.
int RunResponder(const ResponderOptions& options, const volatile std::sig_atomic_t* stop);

}  // namespace devsim
