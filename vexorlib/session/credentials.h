// Device credentials: a user's password digest in the credential block, the SSH password digest
// of the serial-gateway models, and the pre-shared-key record for secure connections.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexor {

class CWndMain;

inline constexpr std::size_t kPskRecordSize = 38;
inline constexpr std::size_t kUserKeySize = 32;
inline constexpr std::size_t kUserNameLimit = 32;        // longer names are cut
inline constexpr std::uint8_t kPasswordItemBase = 0x20;  // + the user index 0 to 3

// The 32-byte key of a password: PBKDF2-HMAC-SHA1 with the text salt "<user>@<40 hex digits of
// the 20 salt bytes>". `user` is cut to kUserNameLimit bytes.
void DeriveUserKey(const char* password, std::string_view user, const std::uint8_t salt[20],
                   std::uint8_t out[kUserKeySize]);

// The record the device takes for its pre-shared key; an empty passphrase clears the key.
std::array<std::uint8_t, kPskRecordSize> BuildPskRecord(const char* passphrase,
                                                        const std::uint8_t mcuId[20]);

// Replaces the logged-in user's password digest in the device's credential block. `user` names
// the user in the salt; without one the logged-in user's own name is used. True when the device
// took the new block; in every other case the device keeps its old one.
bool StoreUserPassword(CWndMain& session, const char* user, const char* password);

// Sends the pre-shared-key record (5/2/4); the device does not answer it. True when it was sent.
bool SendPskRecord(CWndMain& session, const char* passphrase);

}  // namespace vexor
