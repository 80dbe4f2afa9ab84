/*
 * Keeps logins in a process-wide vector of heap entries, found by a colon-free MAC key. unique_ptr
 * owns each entry, so a pointer from FindLogin stays valid while more entries are added, until
 * FreeLoginCache destroys them. The destructor wipes the ID and password.
 */
#include "app/login_cache.h"

#include <string.h>
#include <cstring>
#include <memory>
#include <vector>

namespace mxbeacon {
namespace {

std::vector<std::unique_ptr<LoginCacheEntry>>& Cache() {
    static std::vector<std::unique_ptr<LoginCacheEntry>> cache;
    return cache;
}

// Copies at most capacity - 1 bytes of a terminated text, never splitting a UTF-8 character,
// into a zero-filled field.
void CopyText(char* field, std::size_t capacity, const char* text) {
    explicit_bzero(field, capacity);
    if (text == nullptr) return;
    std::size_t n = strnlen(text, capacity);
    if (n >= capacity) {
        n = capacity - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(field, text, n);
}

// The key of a MAC text: its characters other than ':', at most 23 of them.
void MakeKey(const char* mac, char (&key)[LoginCacheEntry::kKeySize]) {
    std::memset(key, 0, sizeof key);
    std::size_t n = 0;
    // "00:11:22:33:44:55" gives "001122334455".
    for (const char* p = mac; p != nullptr && *p != '\0' && n + 1 < sizeof key; ++p) {
        if (*p != ':') key[n++] = *p;
    }
}

LoginCacheEntry* Find(const char* mac) {
    char key[LoginCacheEntry::kKeySize];
    MakeKey(mac, key);
    for (const auto& entry : Cache()) {
        // The compare is exact and case-sensitive, so "AABB" and "aabb" are different keys.
        if (std::strcmp(entry->key, key) == 0) return entry.get();
    }
    return nullptr;
}

}  // namespace

LoginCacheEntry::LoginCacheEntry() : key{}, id{}, password{} {}

LoginCacheEntry::~LoginCacheEntry() {
    explicit_bzero(id, sizeof id);
    explicit_bzero(password, sizeof password);
}

bool AddDefaultLogin(const char* mac, const char* id, const char* password) {
    // A duplicate key leaves the existing entry untouched.
    if (Find(mac) != nullptr) return false;
    auto entry = std::make_unique<LoginCacheEntry>();
    MakeKey(mac, entry->key);
    CopyText(entry->id, sizeof entry->id, id);
    CopyText(entry->password, sizeof entry->password, password);
    Cache().push_back(std::move(entry));
    return true;
}

void UpdateLogin(const char* mac, const char* id, const char* password) {
    if (LoginCacheEntry* entry = Find(mac)) {
        CopyText(entry->id, sizeof entry->id, id);
        CopyText(entry->password, sizeof entry->password, password);
    }
}

const LoginCacheEntry* FindLogin(const char* mac) {
    return Find(mac);
}

void FreeLoginCache() {
    Cache().clear();
}

std::size_t LoginCacheSize() {
    return Cache().size();
}

}  // namespace mxbeacon
