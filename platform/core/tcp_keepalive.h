#pragma once

namespace platform {

// Turns on TCP keep-alive for a connected socket: the first probe after `idleMs` without
// traffic, then one every `intervalMs`, giving up after `count` unanswered probes.
bool SetTcpKeepAlive(int fd, int idleMs, int intervalMs, int count = 10);

}  // namespace platform
