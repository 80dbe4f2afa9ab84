#pragma once
// The IDs and passwords last used per device (keyed by the MAC text without colons), in memory
// only for the program's life. Entries are wiped when freed.

#include <cstddef>

namespace mxbeacon {

struct LoginCacheEntry {
    static constexpr std::size_t kKeySize = 24;   // 23 characters and the terminator
    static constexpr std::size_t kTextSize = 33;  // 32 bytes and the terminator

    char key[kKeySize];
    char id[kTextSize];
    char password[kTextSize];

    LoginCacheEntry();
    ~LoginCacheEntry();
    LoginCacheEntry(const LoginCacheEntry&) = delete;
    LoginCacheEntry& operator=(const LoginCacheEntry&) = delete;
};
static_assert(sizeof(LoginCacheEntry) == 24 + 33 + 33);

// The login the Local page tries first for a device it has not met (the setting is empty, so
// the login dialog comes before the first connect). Kept nowhere.
struct FirstTryCredentialTexts {
    const char* id;
    const char* password;
};
inline constexpr FirstTryCredentialTexts FirstTryCredential{"", ""};

// Adds an entry unless one exists for that key; true when added. IDs and passwords are cut to
// 32 bytes (at a character boundary), MAC texts to 23 characters once their colons are gone.
bool AddDefaultLogin(const char* mac, const char* id, const char* password);
// Replaces ID and password of the entry for that key; nothing when there is none.
void UpdateLogin(const char* mac, const char* id, const char* password);
// The entry for that key (compared exactly), or null. Valid until FreeLoginCache.
const LoginCacheEntry* FindLogin(const char* mac);
// Wipes and deletes every entry.
void FreeLoginCache();
std::size_t LoginCacheSize();

}  // namespace mxbeacon
