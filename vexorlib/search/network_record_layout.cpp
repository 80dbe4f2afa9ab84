// The search record crosses the library boundary and is copied whole by the program: its layout
// is fixed.
#include <cstddef>

#include "vexorlib.h"

static_assert(sizeof(_NETWORK) == 280);
static_assert(offsetof(_NETWORK, port) == 4);
static_assert(offsetof(_NETWORK, adapterIndex) == 8);
static_assert(offsetof(_NETWORK, ip) == 12);
static_assert(offsetof(_NETWORK, path) == 140);
static_assert(offsetof(_NETWORK, device) == 156);
static_assert(offsetof(_NETWORK, eui) == 172);
static_assert(offsetof(_NETWORK, host) == 190);
static_assert(offsetof(_NETWORK, instance) == 214);
static_assert(offsetof(_NETWORK, comment) == 246);
