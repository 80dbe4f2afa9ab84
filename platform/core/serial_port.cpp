/*
 * Opens serial devices with O_NONBLOCK and an exclusive non-blocking flock, so a second opener
 * gets kInUse instead of sharing the line. ConfigureLine then sets the line to raw 8 data bits, no
 * parity, one stop bit, no flow control, at 115200 baud. SerialPort keeps the descriptor, its path
 * and the last errno in lastError_. Open attaches a QSocketNotifier whose activations go to the
 * read handler, or, when no handler is set, are drained. A read that finds the line hung up
 * disables the notifier and reports the loss on a later turn of the event loop. CheckSerialPort
 * tests availability by opening and closing, and WaitForSerialPort repeats that test while
 * dispatching events.
 */
#include "platform/core/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/event_wait.h"
#include "platform/core/tick_count.h"

Q_LOGGING_CATEGORY(lcSerial, "platform.serial")

namespace platform {
namespace {

// EWOULDBLOCK comes from the LOCK_NB flock when another descriptor holds the lock, so it means the
// port is in use.
SerialOpenResult ResultOf(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return SerialOpenResult::kNotFound;
        case EBUSY:
        case EWOULDBLOCK:
            return SerialOpenResult::kInUse;
        case EACCES:
        case EPERM:
            return SerialOpenResult::kNoPermission;
        default:
            return SerialOpenResult::kFailed;
    }
}

// Opens and locks; returns the descriptor or -1 with errno set.
int OpenExclusive(const std::string& path) {
    // O_NONBLOCK keeps this open and every later read and write from blocking; O_NOCTTY keeps the
    // device from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved because close may overwrite it before the caller reads it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void LogFailure(const char* what, const std::string& path, int error) {
    qCDebug(lcSerial, "%s %s: %s", what, path.c_str(), std::strerror(error));
}

}  // namespace

SerialOpenResult CheckSerialPort(const std::string& path) {
    const int fd = OpenExclusive(path);
    if (fd < 0) {
        const int error = errno;
        const SerialOpenResult result = ResultOf(error);
        // Only unexpected errors are logged; not found, in use and no permission are ordinary
        // answers.
        if (result == SerialOpenResult::kFailed) LogFailure("check", path, error);
        return result;
    }
    ::close(fd);
    return SerialOpenResult::kOk;
}

bool WaitForSerialPort(const std::string& path, std::uint32_t limitMs,
                       const std::function<bool()>& keepWaiting) {
    // An empty keepWaiting means waiting for the whole limit.
    const auto goOn = [&keepWaiting] { return !keepWaiting || keepWaiting(); };
    const std::uint32_t start = WaitClockNow();
    for (;;) {
        if (CheckSerialPort(path) == SerialOpenResult::kOk) return true;
        const std::uint32_t elapsed = WaitClockNow() - start;
        if (!goOn() || elapsed >= limitMs) return false;
        // Events are dispatched between checks, at most kSerialPortReturnPollMs at a time and
        // never past the limit: with 40 ms left, the wait is at most 40 ms. It returns early once
        // goOn turns false.
        WaitWhile(goOn, std::min(kSerialPortReturnPollMs, limitMs - elapsed));
    }
}

SerialPort::SerialPort(QObject* parent) : QObject(parent) {}

SerialPort::~SerialPort() {
    Close();
}

SerialOpenResult SerialPort::Open(const std::string& path) {
    // A second Open without Close fails with EALREADY and leaves the open port as it was.
    if (isOpen()) {
        lastError_ = EALREADY;
        return SerialOpenResult::kFailed;
    }
    const int fd = OpenExclusive(path);
    if (fd < 0) {
        lastError_ = errno;
        const SerialOpenResult result = ResultOf(lastError_);
        if (result == SerialOpenResult::kFailed) LogFailure("open", path, lastError_);
        return result;
    }
    fd_ = fd;
    path_ = path;
    lastError_ = 0;
    ::tcflush(fd_, TCIFLUSH);  // nothing from before this session is an answer to it
    // The notifier makes incoming bytes arrive as events on this thread's loop instead of needing
    // a blocking read.
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    return SerialOpenResult::kOk;
}

void SerialPort::Close() {
    // The notifier is removed before the descriptor is closed, so it never watches a closed
    // descriptor or a reused number.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
    fd_ = -1;
    path_.clear();
}

bool SerialPort::ConfigureLine() {
    // The comma expression records EBADF and returns false.
    if (!isOpen()) return (lastError_ = EBADF), false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return (lastError_ = errno), false;
    ::cfmakeraw(&tio);
    // Clears the size, parity, two-stop-bit and hardware flow control bits, then sets 8 data bits,
    // ignores modem status lines and enables the receiver.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    // One byte satisfies a read, so that an empty non-blocking read says EAGAIN, not end of file.
    tio.c_cc[VMIN] = 1;
    // With VTIME 0 there is no inter-byte timer.
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0 ||
        ::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        lastError_ = errno;
        LogFailure("configure", path_, lastError_);
        return false;
    }
    lastError_ = 0;
    return true;
}

bool SerialPort::SetControlLines() {
    if (!isOpen()) return (lastError_ = EBADF), false;
    int lines = TIOCM_DTR | TIOCM_RTS;
    // ENOTTY and EINVAL are accepted as success, so a device that does not support setting these
    // lines still passes.
    if (::ioctl(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
        lastError_ = errno;
        LogFailure("control lines", path_, lastError_);
        return false;
    }
    lastError_ = 0;
    return true;
}

std::size_t SerialPort::Read(std::uint8_t* buffer, std::size_t capacity) {
    if (!isOpen()) return (lastError_ = EBADF), 0;
    // A read never asks for more than kReadMax bytes; a capacity of 0 returns at once and leaves
    // lastError_ as it was.
    const std::size_t want = std::min(capacity, kReadMax);
    if (want == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, want);
        if (n > 0) {
            lastError_ = 0;
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && errno == EINTR) continue;
        // No data yet returns 0 with lastError_ 0; a lost line also returns 0, but with lastError_
        // set.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            lastError_ = 0;
            return 0;
        }
        MarkLost(n == 0 ? EIO : errno);  // end of file on a tty: hung up
        return 0;
    }
}

std::size_t SerialPort::Write(std::span<const std::uint8_t> bytes) {
    if (!isOpen()) return (lastError_ = EBADF), 0;
    // The limit covers the whole write, all partial writes together, not each call.
    const std::uint32_t start = TickCount();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            LogFailure("write", path_, lastError_);
            return done;
        }
        const std::uint32_t elapsed = TickCount() - start;
        if (elapsed >= kWriteLimitMs) {
            lastError_ = ETIMEDOUT;
            return done;
        }
        // When the driver's buffer is full, the port waits for room for at most the remaining
        // time, then the write is retried whatever poll returned.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(kWriteLimitMs - elapsed));
    }
    lastError_ = 0;
    return done;
}

void SerialPort::OnReadable() {
    if (readyRead_) return readyRead_();
    // Nobody reads: drop what came, or the notifier would fire again at once, forever.
    std::uint8_t scratch[kReadMax];
    // Draining stops at a read shorter than the buffer, meaning the queue is empty, or when the
    // port is closed.
    while (isOpen() && Read(scratch, sizeof scratch) == sizeof scratch) {
    }
}

void SerialPort::MarkLost(int error) {
    lastError_ = error;
    // After the first loss the notifier is disabled, so later calls only record the error and the
    // lost handler runs once.
    if (!notifier_ || !notifier_->isEnabled()) return;
    // A hung-up descriptor stays readable; stop listening so that it does not spin.
    notifier_->setEnabled(false);
    LogFailure("lost", path_, error);
    // Deferred, so the handler runs outside Read and may Close the port; since the call is tied to
    // this, it is dropped if the port is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (lost_) lost_();
    });
}

}  // namespace platform
