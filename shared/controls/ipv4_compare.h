#pragma once

namespace mxbeacon {

// Orders two dotted IPv4 texts as unsigned 32-bit addresses: negative, zero or positive as `a`
// is below, equal to or above `b`. A missing or non-numeric field counts as 0, a field above 255
// as 255.
int CompareIPv4Text(const char* a, const char* b);

}  // namespace mxbeacon
