// The vexor-devsim program end to end: a host opens the printed pseudo-terminal and reads an area.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Plain function pointers from the child's environment are handed to posix_spawn so the simulator
// sees the same environment variables as the test.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the simulator as a child with its standard output and error on two pipes that the test
// reads. The destructor kills and reaps a child that is still running, then closes both read ends.
class DevsimProcess {
  public:
    // The program path goes in first as argv[0]. The child gets the pipe write ends as fd 1 and 2
    // and has the read ends closed. The parent closes its write ends afterwards, so a read sees
    // end of file once the child exits. A failed spawn leaves pid_ at -1, which started() reports.
    explicit DevsimProcess(std::vector<std::string> args) {
        args.insert(args.begin(), VEXOR_DEVSIM_PATH);
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~DevsimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }

    // One line of standard output, or "" after the time limit.
    std::string ReadLine(int timeout_ms) { return ReadUntil(out_, '\n', timeout_ms); }
    // Stops only at a NUL byte, so in practice it collects standard error until end of file, or
    // until no byte comes within the limit.
    std::string ReadAllErr(int timeout_ms) { return ReadUntil(err_, '\0', timeout_ms); }

    // Exit status, or -1 when it has not ended within the limit.
    int Wait(int timeout_ms) {
        // Polls every 10 ms instead of blocking, so a hung program fails the test instead of
        // stalling it. A death by signal maps to 128 plus the signal, e.g. SIGKILL gives 137. pid_
        // is reset so the destructor does not kill a pid that has already been reaped.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10'000);
        }
        return -1;
    }
    void Signal(int sig) { kill(pid_, sig); }
    bool started() const { return pid_ > 0; }

  private:
    // Reads one byte at a time so nothing past the stop byte is consumed. The limit applies to
    // each byte's wait, not to the whole read. The stop byte is dropped, and on time-out or end of
    // file the partial text is returned.
    static std::string ReadUntil(int fd, char stop, int timeout_ms) {
        std::string text;
        char c = 0;
        while (true) {
            struct pollfd pfd {
                fd, POLLIN, 0
            };
            if (poll(&pfd, 1, timeout_ms) <= 0 || read(fd, &c, 1) != 1) return text;
            if (c == stop) return text;
            text.push_back(c);
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// Returns up to n bytes, fewer when a wait times out or the descriptor ends. Each read asks for no
// more than what is still missing, so the bytes of a later frame stay on the terminal for the next
// call.
Bytes ReadExactly(int fd, size_t n, int timeout_ms) {
    Bytes got;
    uint8_t buf[4096];
    while (got.size() < n) {
        struct pollfd pfd {
            fd, POLLIN, 0
        };
        if (poll(&pfd, 1, timeout_ms) <= 0) break;
        const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0) break;
        got.insert(got.end(), buf, buf + r);
    }
    return got;
}

// An ASSERT inside a helper only leaves the helper: the failure is recorded, but the calling test
// goes on.
void WriteBytes(int fd, const Bytes& b) {
    ASSERT_EQ(write(fd, b.data(), b.size()), ssize_t(b.size()));
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. mkstemp fills in
// the XXXXXX, and the caller removes the file.
std::string TempFile(const Bytes& content) {
    char name[] = "/tmp/devsim_area_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
    return name;
}

// Expects exit code 0 for help, 2 for a malformed value, and 1 when a named file cannot be opened
// or read.
TEST(DevsimProgram, HelpAndBadArguments) {
    DevsimProcess help({"--help"});
    ASSERT_TRUE(help.started());
    EXPECT_EQ(help.ReadLine(5000), "Usage: vexor-devsim [OPTIONS]");
    EXPECT_EQ(help.Wait(5000), 0);

    DevsimProcess bad({"--area", "3/2/1"});
    EXPECT_NE(bad.ReadAllErr(5000).find("bad value '3/2/1' for --area"), std::string::npos);
    EXPECT_EQ(bad.Wait(5000), 2);

    DevsimProcess missing({"--area", "3/2/1=/nonexistent/devsim-area"});
    EXPECT_NE(missing.ReadAllErr(5000).find("cannot open"), std::string::npos);
    EXPECT_EQ(missing.Wait(5000), 1);

    DevsimProcess noKeys({"--settings", "/nonexistent/devsim-keys"});
    EXPECT_NE(noKeys.ReadAllErr(5000).find("cannot read /nonexistent/devsim-keys"),
              std::string::npos);
    EXPECT_EQ(noKeys.Wait(5000), 1);
}

TEST(DevsimProgram, ServesAnAreaReadOnTheRawTerminal) {
    Bytes area(9000);
    // 251 is prime, so 8192 % 251 = 160: the second chunk starts at value 160, and serving offset
    // 0 again would fail the comparison further down.
    for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(i % 251);
    const std::string file = TempFile(area);
    DevsimProcess sim({"--area", "3/2/1=" + file, "--split", "3"});
    const std::string path = sim.ReadLine(5000);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct termios t {};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    // Echo would copy written frames back into the read stream, and canonical mode would hold
    // bytes until a newline. ISIG would turn control bytes into signals, and OPOST would rewrite
    // output bytes such as newline.
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u) << "the terminal must be raw";
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    WriteBytes(fd, {0x50, 0x00, 0x00, 0x04, 0x03, 0x21, 0x00, 0x00,    // read 3/2/1
                    0x50, 0x10, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00});  // window of 8192
    // An 8-byte header plus the first 8192 bytes of the 9000-byte area.
    Bytes first = ReadExactly(fd, 8 + 8192, 5000);
    ASSERT_EQ(first.size(), 8u + 8192);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 8),
              (Bytes{0x50, 0x10, 0x20, 0x04, 0x00, 0x00, 0x20, 0x00}));
    EXPECT_TRUE(std::equal(first.begin() + 8, first.end(), area.begin()));

    WriteBytes(fd, {0x50, 0x11, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00});
    // The rest of the area: 9000 - 8192 = 808 bytes, compared from area offset 8192.
    Bytes second = ReadExactly(fd, 8 + 808, 5000);
    ASSERT_EQ(second.size(), 8u + 808);
    EXPECT_TRUE(std::equal(second.begin() + 8, second.end(), area.begin() + 8192));

    WriteBytes(fd, {0x50, 0x12, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00});
    EXPECT_EQ(ReadExactly(fd, 16, 5000), (Bytes{0x50, 0x00, 0x00, 0x0C, 0x03, 0x21, 0x00, 0x08,
                                                0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x23, 0x28}));

    // A write is reported, and the program stops cleanly on SIGTERM.
    WriteBytes(fd, {0x50, 0x01, 0x00, 0x04, 0x04, 0x25, 0x00, 0x00});
    EXPECT_EQ(ReadExactly(fd, 8, 5000), (Bytes{0x50, 0x12, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00}));
    WriteBytes(fd, {0x50, 0x12, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0xAB, 0xCD, 0x50, 0x13, 0x00,
                    0x04, 0x00, 0x00, 0x00, 0x00});
    // Only the length is checked here: an 8-byte header and 16 bytes.
    EXPECT_EQ(ReadExactly(fd, 8 + 16, 5000).size(), 24u);
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(5000), 0);
    // Standard error reaches end of file once the program has exited, so this reads all it wrote.
    EXPECT_NE(sim.ReadAllErr(1000).find("area write 4/2/5: 2 bytes"), std::string::npos);
    close(fd);
    std::remove(file.c_str());
}

TEST(DevsimProgram, RefusesADamagedCredentialBlockAndKeepsItsOwn) {
    std::ifstream in(std::string(VEXOR_FIXTURE_DIR) + "/creds_vx200.bin", std::ios::binary);
    const Bytes creds(std::istreambuf_iterator<char>(in), {});
    // The fixture must be exactly 144 bytes, the length later expected back from the read.
    ASSERT_EQ(creds.size(), 144u);
    DevsimProcess sim({"--area", "3/2/2=" + std::string(VEXOR_FIXTURE_DIR) + "/creds_vx200.bin"});
    const std::string path = sim.ReadLine(5000);
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);

    // Write 4/2/2 with two bytes that are no block: refused with the error flag and 0.
    WriteBytes(fd, {0x50, 0x00, 0x00, 0x04, 0x04, 0x22, 0x00, 0x00});
    EXPECT_EQ(ReadExactly(fd, 8, 5000), (Bytes{0x50, 0x10, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00}));
    WriteBytes(fd, {0x50, 0x10, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0xAB, 0xCD});
    EXPECT_EQ(ReadExactly(fd, 8, 5000).size(), 8u);
    WriteBytes(fd, {0x50, 0x11, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(ReadExactly(fd, 16, 5000), (Bytes{0x50, 0x00, 0x00, 0x0C, 0x24, 0x22, 0x00, 0x08,
                                                0x00, 0x02, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00}));

    // The next read still serves the block the device had.
    WriteBytes(fd, {0x50, 0x01, 0x00, 0x04, 0x03, 0x22, 0x00, 0x00,    // read 3/2/2
                    0x50, 0x12, 0x00, 0x04, 0x40, 0x00, 0x20, 0x00});  // window of 8192
    const Bytes data = ReadExactly(fd, 8 + creds.size(), 5000);
    ASSERT_EQ(data.size(), 8 + creds.size());
    EXPECT_TRUE(std::equal(data.begin() + 8, data.end(), creds.begin()));
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(5000), 0);
    // npos here means the refused write was never logged as an area write.
    EXPECT_EQ(sim.ReadAllErr(1000).find("area write 4/2/2"), std::string::npos);
    close(fd);
}

TEST(DevsimProgram, CloseFaultEndsTheProgram) {
    DevsimProcess sim({"--close-after", "0"});
    const std::string path = sim.ReadLine(5000);
    // The path is not checked first; an empty line makes open fail, and the assert then stops the
    // test.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    WriteBytes(fd, {0x50, 0x00, 0x00, 0x04, 0x04, 0x21, 0x00, 0x00});
    // A single frame is enough for --close-after 0 to end the program with exit code 0.
    EXPECT_EQ(sim.Wait(5000), 0);
    EXPECT_NE(sim.ReadAllErr(1000).find("closed by the close-after fault"), std::string::npos);
    close(fd);
}

}  // namespace
