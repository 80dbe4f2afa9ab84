/*
 * Opens a raw pseudo-terminal pair at 115200 baud, keeps both ends and the terminal's path, and
 * writes to the non-blocking master end, waiting with poll while the host has not drained it.
 */
#include "tests/devsim/pty_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim {

PtyPort::~PtyPort() {
    Close();
}

bool PtyPort::Open(std::string* error) {
    // Closing first means a second Open drops the earlier pair instead of leaking its descriptors.
    Close();
    struct termios raw {};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B115200);
    cfsetospeed(&raw, B115200);
    raw.c_cflag |= CLOCAL | CREAD;
    if (openpty(&master_, &terminal_, nullptr, &raw, nullptr) != 0) {
        *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    const char* name = ttyname(terminal_);
    if (name == nullptr) {
        *error = std::string("ttyname: ") + std::strerror(errno);
        Close();
        return false;
    }
    path_ = name;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    // Only the master end is made non-blocking; the terminal end keeps the flags openpty gave it.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtyPort::Close() {
    if (master_ >= 0) ::close(master_);
    if (terminal_ >= 0) ::close(terminal_);
    master_ = terminal_ = -1;
    path_.clear();
}

bool PtyPort::WriteAll(const uint8_t* p, size_t n, int timeout_ms) {
    while (n > 0) {
        const ssize_t written = ::write(master_, p, n);
        if (written > 0) {
            p += written;
            n -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN) return false;
        // EAGAIN or a zero-byte write waits here; timeout_ms bounds each wait, not the whole call.
        struct pollfd pfd {
            master_, POLLOUT, 0
        };
        if (poll(&pfd, 1, timeout_ms) <= 0) return false;
    }
    return true;
}

}  // namespace devsim
