/*
 * Opens a pseudo-terminal pair, keeps only the master descriptor in non-blocking mode and records
 * the slave's path. If openpty fails, both stay unset and valid() is false. The Write overloads
 * return the count written, where an error and a full buffer both give 0, and ReadAvailable drains
 * whatever is queued until read has nothing left.
 */
#include "tests/serial/pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace testing_pty {

PtyPair::PtyPair() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::close(slave);  // opened again by path by the code under test
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    master_ = master;
    slavePath_ = name;
}

PtyPair::~PtyPair() {
    CloseMaster();
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

std::size_t PtyPair::Write(const std::string& bytes) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t PtyPair::Write(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    // A from at or past the end writes nothing, which lets a caller resume a partial write by its
    // offset.
    if (from >= bytes.size()) return 0;
    const ssize_t n = ::write(master_, bytes.data() + from, bytes.size() - from);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::string PtyPair::ReadAvailable() {
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace testing_pty
