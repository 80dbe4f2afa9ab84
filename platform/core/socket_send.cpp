/*
 * Hands the kernel whatever part of the buffer it takes right away, without blocking and without
 * SIGPIPE, and turns a full send buffer into 0.
 */
#include "platform/core/socket_send.h"

#include <sys/socket.h>

#include <cerrno>

namespace platform {

long SendAvailable(int fd, const void* data, std::size_t size) {
    if (fd < 0) return -1;
    while (true) {
        // MSG_DONTWAIT makes this one call non-blocking even when the socket itself blocks.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

}  // namespace platform
