/*
 * Keeps at most one on-link target and prepares sockets for it. Set records an IPv4 address and an
 * adapter index. AdapterFor returns that index only for the same address as parsed.
 * BindSocketOnLink binds a fresh socket and then restricts it before its connect.
 */
#include "vexorlib/websocket/on_link_target.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <QHostAddress>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>

Q_DECLARE_LOGGING_CATEGORY(lcWebSocket)

namespace vexor {

bool OnLinkTarget::Set(const std::string& address, int adapterIndex) {
    // Cleared first, so a failed Set leaves no target instead of the previous one.
    Clear();
    in_addr parsed{};
    if (adapterIndex < 1 || inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
    address_ = parsed.s_addr;
    adapterIndex_ = static_cast<unsigned>(adapterIndex);
    return true;
}

unsigned OnLinkTarget::AdapterFor(const std::string& host) const {
    // Adapter index 0 marks "no target"; Set never stores it.
    if (adapterIndex_ == 0) return 0;
    in_addr parsed{};
    // Host names never match: only a dotted IPv4 text equal to the stored address does.
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1 || parsed.s_addr != address_) return 0;
    return adapterIndex_;
}

bool BindSocketOnLink(QTcpSocket& socket, unsigned adapterIndex) {
    char name[IF_NAMESIZE] = {};
    if (if_indextoname(adapterIndex, name) == nullptr) {
        qCDebug(lcWebSocket) << "no adapter with index" << adapterIndex;
        return false;
    }
    // Bound to the any-address and port 0, the socket exists before the connect, which then
    // uses it as it is.
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        qCDebug(lcWebSocket) << "socket could not be made early:" << socket.errorString();
        return false;
    }
    const int fd = static_cast<int>(socket.socketDescriptor());
    // The length passed includes the terminating NUL of the interface name.
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, name,
                   static_cast<socklen_t>(std::strlen(name) + 1)) != 0) {
        qCDebug(lcWebSocket) << "binding to" << name << "refused:" << std::strerror(errno);
        return false;
    }
    // Only once bound: unbound, the flag would make an address outside every subnet unreachable.
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_DONTROUTE, &one, sizeof one) != 0) {
        qCDebug(lcWebSocket) << "on-link sending refused:" << std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace vexor
