#pragma once
// A write to a connected non-blocking stream socket that never waits and never raises SIGPIPE.

#include <cstddef>

namespace platform {

// The number of bytes the kernel took at once (0 when it took none now), or -1 on an error of the
// connection, which is left for the socket's owner to discover and report.
long SendAvailable(int fd, const void* data, std::size_t size);

}  // namespace platform
