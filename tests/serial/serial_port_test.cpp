// The serial port against ptys: exclusive open, line settings, announced and bounded reads,
// bounded writes, and a port that goes away.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/core/event_wait.h"
#include "platform/core/serial_port.h"
#include "platform/core/tick_count.h"
#include "platform/core/wait_clock.h"
#include "tests/serial/pty_pair.h"

namespace {

using platform::CheckSerialPort;
using platform::SerialOpenResult;
using platform::SerialPort;
using testing_pty::PtyPair;

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Opens and configures as the USB transport does.
void OpenConfigured(SerialPort& port, const PtyPair& pty) {
    // An ASSERT in this void helper ends only the helper, not the test that called it.
    ASSERT_EQ(port.Open(pty.slavePath()), SerialOpenResult::kOk);
    ASSERT_TRUE(port.ConfigureLine());
    ASSERT_TRUE(port.SetControlLines());  // a pty has no modem lines: not an error
}

// A missing path, a folder and a free pty each get their own result. A port held by a SerialPort,
// or flocked exclusively through another descriptor, reads as kInUse. A second SerialPort then
// refuses to open and stays closed, and after Close the port reads kOk again.
TEST(SerialPortCheck, TellsNotFoundInUseAndFailedApart) {
    PtyPair pty;
    ASSERT_TRUE(pty.valid());
    QTemporaryDir dir;
    EXPECT_EQ(CheckSerialPort(dir.filePath("no-such-port").toStdString()),
              SerialOpenResult::kNotFound);
    EXPECT_EQ(CheckSerialPort(pty.slavePath()), SerialOpenResult::kOk);
    EXPECT_EQ(CheckSerialPort(dir.path().toStdString()), SerialOpenResult::kFailed);  // a folder

    SerialPort holder;
    ASSERT_EQ(holder.Open(pty.slavePath()), SerialOpenResult::kOk);
    EXPECT_EQ(CheckSerialPort(pty.slavePath()), SerialOpenResult::kInUse);
    SerialPort second;
    EXPECT_EQ(second.Open(pty.slavePath()), SerialOpenResult::kInUse);
    EXPECT_FALSE(second.isOpen());
    holder.Close();
    EXPECT_EQ(CheckSerialPort(pty.slavePath()), SerialOpenResult::kOk);

    // Another program that locks the port the same way.
    const int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(CheckSerialPort(pty.slavePath()), SerialOpenResult::kInUse);
    ::close(other);
}

// A port the user may not open is told apart from one in use: the user can mend it.
// Waiting for a port that comes back, on a stepped clock: the full limit passes in steps.
TEST(SerialPortWait, ForAPortPresentAndFreeWithinTheLimit) {
    PtyPair pty;
    ASSERT_TRUE(pty.valid());
    QTemporaryDir dir;
    const std::string link = dir.filePath("port").toStdString();
    int holder = -1;
    // fromMs and toMs bound the stepped clock when the wait returns. For example, 3000 to 3100
    // requires the port to be found within 100 ms of stepped time after it appears.
    const struct {
        const char* name;
        bool linked;  // the port is there from the start
        bool held;    // and another holder has it
        // Runs at each pass of the wait with the clock's time; false ends the wait.
        std::function<bool(std::uint32_t)> pass;
        bool found;
        std::uint32_t fromMs, toMs;  // when the wait ends
    } cases[] = {
        {"there and free", true, false, nullptr, true, 0, 0},
        {"never there", false, false, nullptr, false, 10000, 10000},
        {"back after 3 s", false, false,
         [&](std::uint32_t now) {
             if (now >= 3000) (void)::symlink(pty.slavePath().c_str(), link.c_str());
             return true;
         },
         true, 3000, 3100},
        {"held for 1.5 s", true, true,
         [&](std::uint32_t now) {
             if (now >= 1500 && holder >= 0) {
                 ::close(holder);
                 holder = -1;
             }
             return true;
         },
         true, 1500, 1600},
        {"held for good", true, true, nullptr, false, 10000, 10000},
        {"given up on at 0.5 s", false, false, [](std::uint32_t now) { return now < 500; }, false,
         500, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(link.c_str());
        if (c.linked) {
            ASSERT_EQ(::symlink(pty.slavePath().c_str(), link.c_str()), 0);
        }
        if (c.held) {
            // Opened through the link and flocked exclusively, as another program holding the port
            // would do.
            holder = ::open(link.c_str(), O_RDWR | O_NOCTTY);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }
        // A fresh clock for each case. The first case expects it to still read 0 when a present,
        // free port is found at once.
        const platform::SteppedWaitClock clock;
        std::function<bool()> keepWaiting;
        // Left empty when a case has no callback, so the wait runs until the port is found or the
        // limit passes.
        if (c.pass) keepWaiting = [&] { return c.pass(clock.Now()); };
        EXPECT_EQ(
            platform::WaitForSerialPort(link, platform::kSerialPortReturnLimitMs, keepWaiting),
            c.found);
        EXPECT_GE(clock.Now(), c.fromMs);
        EXPECT_LE(clock.Now(), c.toMs);
        // Closes a holder that the callback never released, as in "held for good".
        if (holder >= 0) ::close(holder);
        holder = -1;
    }
}

// Without root, a file created with mode 0 refuses O_RDWR. Root bypasses file modes, so a sysfs
// path is used instead, and the probe skips the test wherever neither path gives EACCES.
TEST(SerialPortCheck, PermissionDeniedIsItsOwnResult) {
    QTemporaryDir dir;
    std::string path = dir.filePath("locked-port").toStdString();
    if (::geteuid() == 0) {
        path = "/sys/kernel/notes";  // read-only even for root
    } else {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const int probe = ::open(path.c_str(), O_RDWR);
    if (probe >= 0 || errno != EACCES) {
        if (probe >= 0) ::close(probe);
        GTEST_SKIP() << "no path that refuses access here";
    }
    EXPECT_EQ(CheckSerialPort(path), SerialOpenResult::kNoPermission);
    SerialPort port;
    EXPECT_EQ(port.Open(path), SerialOpenResult::kNoPermission);
    // lastError keeps the errno of the refused open.
    EXPECT_EQ(port.lastError(), EACCES);
}

// Read, Write and ConfigureLine fail on a closed port, with Read setting EBADF. A second Open on
// an open port returns kFailed with EALREADY and leaves the first open in place.
TEST(SerialPort, OpenTwiceAndUseWhileClosedAreRefused) {
    PtyPair pty;
    SerialPort port;
    std::uint8_t buf[8];
    EXPECT_EQ(port.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(port.lastError(), EBADF);
    EXPECT_EQ(port.Write(Span("x")), 0u);
    EXPECT_FALSE(port.ConfigureLine());
    ASSERT_EQ(port.Open(pty.slavePath()), SerialOpenResult::kOk);
    EXPECT_EQ(port.Open(pty.slavePath()), SerialOpenResult::kFailed);
    EXPECT_EQ(port.lastError(), EALREADY);
    EXPECT_TRUE(port.isOpen());
}

TEST(SerialPort, ConfiguresRaw115200EightNoneOne) {
    PtyPair pty;
    SerialPort port;
    OpenConfigured(port, pty);
    // Line settings belong to the terminal, so a separate descriptor on the slave can read back
    // what ConfigureLine set.
    const int fd = ::open(pty.slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No parity, one stop bit and no hardware flow control.
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Non-canonical input, with no echo and no signal characters.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // No software flow control and no CR-to-NL translation on input.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

// The earlier port is destroyed with five bytes still in the terminal's input queue. The new port
// must discard them on open, so that only "fresh" arrives.
TEST(SerialPort, DropsInputFromBeforeTheOpen) {
    PtyPair pty;
    {
        // Someone used the port before: it configured it raw and left bytes unread.
        SerialPort earlier;
        OpenConfigured(earlier, pty);
        ASSERT_EQ(pty.Write("stale"), 5u);
        ASSERT_TRUE(platform::WaitWhile([] { return false; }, 50));
    }
    SerialPort port;
    std::string got;
    port.SetReadyReadHandler([&] {
        std::uint8_t buf[64];
        const std::size_t n = port.Read(buf, sizeof buf);
        got.append(reinterpret_cast<char*>(buf), n);
    });
    OpenConfigured(port, pty);
    ASSERT_EQ(pty.Write("fresh"), 5u);
    EXPECT_TRUE(platform::WaitWhile([&] { return got.size() < 5; }, 2000));
    EXPECT_EQ(got, "fresh");
}

TEST(SerialPort, ReadsAreAnnouncedAndNeverLongerThan4095) {
    PtyPair pty;
    SerialPort port;
    std::vector<std::uint8_t> got;
    std::size_t longest = 0;
    int fullReads = 0;
    // As the session reads: at most 4095 bytes, again while a read came back full.
    port.SetReadyReadHandler([&] {
        std::uint8_t buf[8192];
        for (;;) {
            const std::size_t n = port.Read(buf, sizeof buf);
            got.insert(got.end(), buf, buf + n);
            longest = std::max(longest, n);
            // A read shorter than kReadMax means the queue is drained. A full read loops again,
            // since more may be waiting even though buf has room for 8192.
            if (n != SerialPort::kReadMax) break;
            ++fullReads;
        }
    });
    OpenConfigured(port, pty);
    std::vector<std::uint8_t> sent(20000);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    std::size_t written = 0;
    EXPECT_TRUE(platform::WaitWhile(
        [&] {
            // The master is non-blocking, so each pass writes what fits and the offset resumes the
            // rest on the next pass.
            written += pty.Write(sent, written);
            return got.size() < sent.size();
        },
        5000));
    EXPECT_EQ(got, sent);
    // The longest read equals kReadMax even though buf holds 8192, which proves that Read caps
    // each call.
    EXPECT_EQ(longest, SerialPort::kReadMax);
    EXPECT_GT(fullReads, 0);
}

// Bytes that arrive before any ready-read handler is set are discarded rather than kept, so only
// "heard" comes through once the handler is in place.
TEST(SerialPort, BytesWithNobodyToReadThemAreDropped) {
    PtyPair pty;
    SerialPort port;
    OpenConfigured(port, pty);
    ASSERT_EQ(pty.Write("unheard"), 7u);
    platform::WaitWhile([] { return true; }, 50);
    std::string got;
    port.SetReadyReadHandler([&] {
        std::uint8_t buf[64];
        const std::size_t n = port.Read(buf, sizeof buf);
        got.append(reinterpret_cast<char*>(buf), n);
    });
    ASSERT_EQ(pty.Write("heard"), 5u);
    EXPECT_TRUE(platform::WaitWhile([&] { return got.size() < 5; }, 2000));
    EXPECT_EQ(got, "heard");
}

TEST(SerialPort, WritesReachTheDevice) {
    PtyPair pty;
    SerialPort port;
    OpenConfigured(port, pty);
    EXPECT_EQ(port.Write(Span("tf 0\r")), 5u);
    // A successful write leaves lastError at 0.
    EXPECT_EQ(port.lastError(), 0);
    std::string got;
    EXPECT_TRUE(platform::WaitWhile(
        [&] {
            got += pty.ReadAvailable();
            return got.size() < 5;
        },
        2000));
    EXPECT_EQ(got, "tf 0\r");  // raw: the CR is not turned into anything else
}

// Nothing reads the master, so the pty's buffer fills and the one-megabyte Write cannot finish. It
// must return a partial count with ETIMEDOUT after at least kWriteLimitMs, and less than 500 ms
// beyond that.
TEST(SerialPort, AWriteThatCannotFinishStopsAtItsTimeLimit) {
    PtyPair pty;
    SerialPort port;
    OpenConfigured(port, pty);
    const std::vector<std::uint8_t> big(1 << 20, 0x55);  // the device reads nothing
    const std::uint32_t start = platform::TickCount();
    const std::size_t written = port.Write(big);
    // Unsigned subtraction stays correct even if the tick count wraps between the two readings.
    const std::uint32_t elapsed = platform::TickCount() - start;
    EXPECT_LT(written, big.size());
    EXPECT_EQ(port.lastError(), ETIMEDOUT);
    EXPECT_GE(elapsed, SerialPort::kWriteLimitMs);
    EXPECT_LT(elapsed, SerialPort::kWriteLimitMs + 500);
}

TEST(SerialPort, APortThatHangsUpIsReportedOnce) {
    PtyPair pty;
    SerialPort port;
    int lost = 0;
    int reads = 0;
    port.SetReadyReadHandler([&] {
        ++reads;
        std::uint8_t buf[64];
        port.Read(buf, sizeof buf);
    });
    port.SetLostHandler([&] { ++lost; });
    OpenConfigured(port, pty);
    // Closing the master hangs up the slave side that the port holds.
    pty.CloseMaster();
    EXPECT_TRUE(platform::WaitWhile([&] { return lost == 0; }, 2000));
    const int readsAtLoss = reads;
    platform::WaitWhile([] { return true; }, 100);  // no spinning on the dead descriptor
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(reads, readsAtLoss);
    // Loss is reported, but the port stays open until its owner calls Close.
    EXPECT_TRUE(port.isOpen());
    port.Close();
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
