// The login password of a secure session leaves no copy in the process once the session is
// disconnected. A password made at run time logs in to vexor-devsim over the secure transport;
// after DisconnectWSS the process's whole writable memory is read back through /proc/self/mem and
// searched for it. The test itself keeps the password only masked (two random byte strings whose
// XOR it is), so that no copy of its own is ever found; the plain text exists only in buffers it
// wipes right after use, and in one copy it keeps on purpose to show that the search finds what
// is there.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/event_wait.h"
#include "vexorlib.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXOR_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEXOR_TEST_ASAN 1
#endif
#ifdef VEXOR_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

extern char** environ;

namespace {

constexpr char kUser[] = "op";
constexpr int kWaitMs = 15000;

void Wipe(void* data, std::size_t size) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    while (size--) *p++ = 0;
}

// A random password of kLength letters and digits, held as mask and masked bytes only.
class MaskedSecret {
  public:
    static constexpr std::size_t kLength = 24;

    MaskedSecret() {
        static constexpr char kAlphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device random;
        for (std::size_t i = 0; i < kLength; ++i) {
            mask_[i] = static_cast<std::uint8_t>(random());
            masked_[i] =
                static_cast<std::uint8_t>(kAlphabet[random() % (sizeof kAlphabet - 1)]) ^ mask_[i];
        }
    }

    // Writes the password and a NUL to `out` (kLength + 1 bytes).
    void Reveal(char* out) const {
        for (std::size_t i = 0; i < kLength; ++i) out[i] = static_cast<char>(masked_[i] ^ mask_[i]);
        out[kLength] = 0;
    }

    // Whether the kLength bytes at `p` are the password.
    bool At(const std::uint8_t* p) const {
        for (std::size_t i = 0; i < kLength; ++i) {
            if ((p[i] ^ mask_[i]) != masked_[i]) return false;
        }
        return true;
    }

  private:
    std::array<std::uint8_t, kLength> mask_{};
    std::array<std::uint8_t, kLength> masked_{};
};

// Anonymous pages of the test's own that are left out of the search (the search's read buffer)
// or wiped and given back after use (the plain text handed to the library and the simulator).
class OwnPages {
  public:
    explicit OwnPages(std::size_t size) : size_(size) {
        void* p =
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }
    ~OwnPages() {
        if (data_ == nullptr) return;
        Wipe(data_, size_);
        ::munmap(data_, size_);
    }
    OwnPages(const OwnPages&) = delete;
    OwnPages& operator=(const OwnPages&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::uintptr_t begin() const { return reinterpret_cast<std::uintptr_t>(data_); }
    std::uintptr_t end() const { return begin() + size_; }

  private:
    char* data_ = nullptr;
    std::size_t size_;
};

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// Address ranges that cannot hold the password: the sanitizer's shadow memory holds only
// addressability codes (0 to 7 and 0xF1 and up), never letters or digits, and is far too large to
// read.
std::vector<Range> NeverHolding() {
    std::vector<Range> ranges;
#ifdef VEXOR_TEST_ASAN
    std::size_t scale = 0;
    std::size_t offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    constexpr std::uintptr_t kHighestUserAddress = (std::uintptr_t{1} << 47) - 1;
    ranges.push_back({offset, offset + (kHighestUserAddress >> scale) + 1});
#endif
    return ranges;
}

struct Found {
    std::vector<std::uintptr_t> addresses;
    std::size_t bytesRead = 0;
    std::string where;  // the mappings of the finds, for failure messages
};

// Every copy of the password in the process's readable and writable mappings.
Found FindCopies(const MaskedSecret& secret) {
    Found found;
    constexpr std::size_t kChunk = 1u << 20;
    OwnPages buffer(kChunk);
    if (buffer.data() == nullptr) return found;
    std::vector<Range> excluded = NeverHolding();
    excluded.push_back({buffer.begin(), buffer.end()});

    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) return found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string span;
        std::string perms;
        fields >> span >> perms;
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
        const std::size_t dash = span.find('-');
        const std::uintptr_t begin = std::stoull(span.substr(0, dash), nullptr, 16);
        const std::uintptr_t end = std::stoull(span.substr(dash + 1), nullptr, 16);
        // The mapping less the excluded ranges, piece by piece.
        std::vector<Range> pieces{{begin, end}};
        for (const Range& x : excluded) {
            std::vector<Range> rest;
            for (const Range& p : pieces) {
                if (x.end <= p.begin || x.begin >= p.end) {
                    rest.push_back(p);
                    continue;
                }
                if (p.begin < x.begin) rest.push_back({p.begin, x.begin});
                if (x.end < p.end) rest.push_back({x.end, p.end});
            }
            pieces = rest;
        }
        for (const Range& piece : pieces) {
            std::uintptr_t at = piece.begin;
            while (at + MaskedSecret::kLength <= piece.end) {
                const std::size_t want = std::min<std::size_t>(kChunk, piece.end - at);
                const ssize_t got = ::pread(mem, buffer.data(), want, static_cast<off_t>(at));
                if (got < static_cast<ssize_t>(MaskedSecret::kLength)) break;  // not readable
                found.bytesRead += static_cast<std::size_t>(got);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
                const std::size_t starts =
                    static_cast<std::size_t>(got) - MaskedSecret::kLength + 1;
                for (std::size_t i = 0; i < starts; ++i) {
                    if (secret.At(bytes + i)) {
                        found.addresses.push_back(at + i);
                        found.where += line + "\n";
                    }
                }
                // The next chunk starts where the last possible start of this one ends.
                at += starts;
            }
        }
    }
    ::close(mem);
    return found;
}

// vexor-devsim serving the secure transport, with a user and a device login whose password is
// given on its command line. The arguments are built in pages of the test's own, wiped as soon as
// the program has started.
class SecureDevice {
  public:
    explicit SecureDevice(const MaskedSecret& secret) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        OwnPages arguments(4096);
        if (arguments.data() == nullptr) return;
        std::vector<char*> argv;
        std::size_t used = 0;
        const auto add = [&](const char* text, bool withSecret) {
            char* at = arguments.data() + used;
            const std::size_t length = std::strlen(text);
            std::memcpy(at, text, length);
            used += length;
            if (withSecret) {
                secret.Reveal(arguments.data() + used);
                used += MaskedSecret::kLength;
            }
            arguments.data()[used++] = 0;
            argv.push_back(at);
        };
        add(VEXOR_DEVSIM_PATH, false);
        add("--serve", false);
        add("wss", false);
        add("--user", false);
        add("op=", true);
        add("--login", false);
        add("op=", true);
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int result =
            ::posix_spawn(&pid_, VEXOR_DEVSIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (result != 0) {
            pid_ = -1;
            ::close(out[0]);
            return;
        }
        output_ = out[0];
    }
    ~SecureDevice() {
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SecureDevice(const SecureDevice&) = delete;
    SecureDevice& operator=(const SecureDevice&) = delete;

    // The port from the first line the program prints; 0 when none came.
    int WaitForPort() {
        std::string first;
        while (output_ >= 0) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, kWaitMs) <= 0) return 0;
            char c = 0;
            if (::read(output_, &c, 1) != 1) return 0;
            if (c == '\n') return std::atoi(first.c_str());
            first += c;
        }
        return 0;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

std::vector<int> g_status;
void RecordStatus(int code) {
    g_status.push_back(code);
}

TEST(LoginSecretWipe, NoCopyOfThePasswordStaysAfterDisconnectWSS) {
    const MaskedSecret secret;
    SecureDevice device(secret);
    const int port = device.WaitForPort();
    ASSERT_GT(port, 0) << "vexor-devsim did not start";

    g_status.clear();
    CallbackDeviceStatus(RecordStatus);
    {
        OwnPages plain(4096);
        ASSERT_NE(plain.data(), nullptr);
        secret.Reveal(plain.data());
        ASSERT_EQ(ConnectWSS("127.0.0.1", "vexor", port, kUser, plain.data()), 0);
    }  // wiped and given back
    ASSERT_TRUE(platform::WaitWhile([] { return g_status.empty(); }, kWaitMs));
    // Ready only after the device took the login made with the password.
    ASSERT_EQ(g_status, std::vector<int>{DEVSTAT_WSS_READY});

    // While connected the session holds it (the login password, the link's credentials): the
    // search sees the library's memory.
    const Found connected = FindCopies(secret);
    EXPECT_GE(connected.addresses.size(), 1u);

    DisconnectWSS();
    const Found after = FindCopies(secret);
    EXPECT_GT(after.bytesRead, 0u);
    EXPECT_TRUE(after.addresses.empty()) << after.addresses.size() << " copies left in\n"
                                         << after.where;

    // The one copy kept on purpose is found, at its place, and nothing else.
    const auto kept = std::make_unique<char[]>(MaskedSecret::kLength + 1);
    secret.Reveal(kept.get());
    const Found one = FindCopies(secret);
    const std::vector<std::uintptr_t> expected{reinterpret_cast<std::uintptr_t>(kept.get())};
    EXPECT_EQ(one.addresses, expected) << one.where;
    Wipe(kept.get(), MaskedSecret::kLength + 1);
    CallbackDeviceStatus(nullptr);
}

}  // namespace
