// Arbitrary bytes as a serial gateway's settings block, in a buffer of exactly their size: the
// walk stays inside it whatever the header and item lengths claim, and writing the tables back is
// stable (a second load and store gives the same bytes as the first).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shared/gateway/gateway_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    const int counted = GetGatewayPortCount(block);
    if (counted != 0 && counted != 16 && counted != 32) std::abort();
    for (const int count : {16, 32}) {
        GatewayPortCount = count;
        std::vector<uint8_t> once = block;
        LoadGatewayPorts(once);
        StoreGatewayPorts(once);
        // The header is never written.
        if (size > 0 && std::memcmp(once.data(), data, size < 16 ? size : 16) != 0) std::abort();
        std::vector<uint8_t> twice = once;
        LoadGatewayPorts(twice);
        StoreGatewayPorts(twice);
        if (twice != once) std::abort();
    }
    FreeGatewayPorts();
    ClearGatewaySSHRecord();
    return 0;
}
