#pragma once
// What identify learns about the connected device, and the live texts the status queries fill.
// All of it belongs to one connection: the session reset clears it whole.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vexorlib.h"

namespace vexor {

// A NUL-terminated text in a fixed field; whatever does not fit is cut.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    void Set(std::string_view text) {
        bytes.fill(0);
        std::memcpy(bytes.data(), text.data(), text.size() < N ? text.size() : N - 1);
    }
    void Clear() { bytes.fill(0); }
    const char* c_str() const { return bytes.data(); }
    bool empty() const { return bytes[0] == 0; }
    std::string_view view() const { return bytes.data(); }
};

inline constexpr std::size_t kCredentialTextSize = 33;  // 32 characters and a terminator
inline constexpr std::size_t kUserCount = 4;
inline constexpr std::size_t kConsoleCommandCount = 8;
inline constexpr std::size_t kMcuIdSize = 20;
inline constexpr std::size_t kMacSize = 6;
inline constexpr std::size_t kChallengeSize = 16;

struct ConsoleCommand {
    FixedText<32> name;
    FixedText<32> line;
};

struct DeviceIdentity {
    std::array<std::uint8_t, 4> protocolVersion{};
    std::array<std::uint8_t, kMcuIdSize> mcuId{};
    std::array<std::uint8_t, kChallengeSize> challenge{};
    std::array<std::uint8_t, kMacSize> mac{};
    FixedText<kCredentialTextSize> loginId;
    FixedText<kCredentialTextSize> loginPassword;

    std::array<UserInfo, kUserCount> users{};
    int loggedInUser = -1;
    std::uint32_t userReadIndex = 0;
    int loginReplyCount = 0;
    // Logins made during this connection; a device that keeps asking is refused in the end.
    int loginsMade = 0;

    bool lanUsable = false;   // init_net0
    bool wlanUsable = false;  // init_net1
    bool pkgPresent = false;  // init_pkg
    bool ipv6Usable = false;  // init_ip6

    std::array<FixedText<32>, 2> consoleDevice;
    std::array<ConsoleCommand, kConsoleCommandCount> consoleCommands;
    std::uint32_t consoleReadSize = 0;

    FixedText<32> hostName;
    FixedText<8> dfuVersion;
    FixedText<64> fileName;
    FixedText<64> pkgwareInfo;
    FixedText<17> productName;
    FixedText<20> clientId;

    // Live status texts.
    FixedText<32> uptime;
    FixedText<24> ipv4;
    FixedText<24> subnet;
    FixedText<24> gateway;
    FixedText<24> dns;
    FixedText<32> ssid;
};

}  // namespace vexor
