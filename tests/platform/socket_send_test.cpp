/*
 * Checks SendAvailable on a connected pair of Unix stream sockets: it takes only what fits without
 * blocking, returns 0 while the buffers are full, takes more once the peer reads, and returns -1
 * for a closed peer or a bad descriptor.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/core/socket_send.h"

namespace platform {
namespace {

struct SocketPair {
    // Shrinking the send and receive buffers to 4096 bytes lets a 1 MiB write fill them in a
    // single call.
    SocketPair() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
        const int size = 4096;
        ::setsockopt(fd[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        ::setsockopt(fd[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~SocketPair() {
        // Ends a test has already closed and marked -1 are skipped.
        for (int f : fd) {
            if (f >= 0) ::close(f);
        }
    }
    int fd[2] = {-1, -1};
};

TEST(SendAvailable, TakesWhatFitsThenNothingWithoutWaiting) {
    SocketPair pair;
    const std::vector<std::uint8_t> data(1 << 20, 0x5A);
    // A blocking socket too: the call never waits for room.
    const long first = SendAvailable(pair.fd[0], data.data(), data.size());
    ASSERT_GT(first, 0);
    EXPECT_LT(first, static_cast<long>(data.size()));
    EXPECT_EQ(SendAvailable(pair.fd[0], data.data(), data.size()), 0);

    // Reading back exactly the accepted bytes frees room, so the next 100-byte send must take
    // some.
    std::vector<std::uint8_t> in(static_cast<std::size_t>(first));
    std::size_t got = 0;
    while (got < in.size()) {
        const ssize_t n = ::read(pair.fd[1], in.data() + got, in.size() - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    EXPECT_GT(SendAvailable(pair.fd[0], data.data(), 100), 0);
}

TEST(SendAvailable, ClosedPeerIsAnErrorNotASignal) {
    SocketPair pair;
    ::close(pair.fd[1]);
    pair.fd[1] = -1;
    const std::uint8_t byte = 1;
    // SIGPIPE would end the test program here.
    EXPECT_EQ(SendAvailable(pair.fd[0], &byte, 1), -1);
    EXPECT_EQ(SendAvailable(-1, &byte, 1), -1);
}

}  // namespace
}  // namespace platform
