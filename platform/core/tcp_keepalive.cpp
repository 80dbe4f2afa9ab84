/*
 * Switches keep-alive on and sets its idle time, probe interval and probe count, in that order.
 */
#include "platform/core/tcp_keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace platform {

bool SetTcpKeepAlive(int fd, int idleMs, int intervalMs, int count) {
    const int on = 1;
    // The kernel counts in whole seconds.
    const int idle = idleMs >= 1000 ? idleMs / 1000 : 1;
    // Converted as the idle time is: 2500 ms gives 2 s, and anything under 1000 ms (0 and negative
    // values included) gives 1 s.
    const int interval = intervalMs >= 1000 ? intervalMs / 1000 : 1;
    // The && chain stops at the first failing setsockopt, so the options before it stay set while
    // the call returns false.
    return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0;
}

}  // namespace platform
