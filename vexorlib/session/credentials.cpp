/*
 * Derives password keys and the pre-shared-key record, and brings them to the device.
 * StoreUserPassword reads the device's current credential block into a scrubbed working buffer. It
 * then adds the new digest with AddCredItem, rewrites the header and writes the block back with
 * AreaWrite. After a successful write it also updates the session's credential copy. SendPskRecord
 * builds a record keyed from the passphrase with the device's MCU id as salt, and sends it as a
 * single frame. Key bytes are zeroed once they have been used.
 */
#include "vexorlib/session/credentials.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "vexorlib/blocks/crc16.h"
#include "vexorlib/blocks/settings_block.h"
#include "vexorlib/blocks/store_items.h"
#include "vexorlib/crypto/pbkdf2_sha1.h"
#include "vexorlib/crypto/secure_zero.h"
#include "vexorlib/session/wnd_main.h"

namespace vexor {
namespace {

// The salt length for both uses: 20 bytes of user salt, written as 40 hex digits, and the 20-byte
// MCU id.
constexpr std::size_t kSaltBytes = 20;
constexpr std::int32_t kPskRecordTag = 200;
constexpr CommandKey kPskCommand{5, 2, 4};
constexpr CommandKey kCredentialWrite{4, 2, 2};

// Zeroes a buffer that held key material when it goes out of scope.
class Scrubbed {
  public:
    // Starts zeroed; the destructor scrubs the whole vector on every path out of scope.
    explicit Scrubbed(std::size_t size) : bytes_(size, 0) {}
    ~Scrubbed() { SecureZero(bytes_.data(), bytes_.size()); }
    // Copying is deleted so that key bytes never end up in a second buffer that nobody scrubs.
    Scrubbed(const Scrubbed&) = delete;
    Scrubbed& operator=(const Scrubbed&) = delete;
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

void DeriveUserKey(const char* password, std::string_view user, const std::uint8_t salt[20],
                   std::uint8_t out[kUserKeySize]) {
    static constexpr char kHex[] = "0123456789abcdef";
    // user, '@', 40 hexadecimal digits and the terminator.
    char text[kUserNameLimit + 1 + 2 * kSaltBytes + 1] = {};
    // The user name is cut to 32 bytes. Example: user "admin" and a salt starting 0xA3 gives
    // "admin@a3…", high nibble first. The longest text is 73 characters, and the zeroed array
    // supplies the terminator.
    const std::size_t n = std::min(user.size(), kUserNameLimit);
    std::memcpy(text, user.data(), n);
    char* p = text + n;
    *p++ = '@';
    for (std::size_t i = 0; i < kSaltBytes; ++i) {
        *p++ = kHex[salt[i] >> 4];
        *p++ = kHex[salt[i] & 0x0F];
    }
    DeriveKey32(password, text, 0, out);
}

std::array<std::uint8_t, kPskRecordSize> BuildPskRecord(const char* passphrase,
                                                        const std::uint8_t mcuId[20]) {
    // Starts all zero. A null or empty passphrase leaves the flag, the key and its CRC zero, and
    // that record clears the key.
    std::array<std::uint8_t, kPskRecordSize> record{};
    if (passphrase != nullptr && passphrase[0] != '\0') {
        // Layout: byte 0 is the flag, bytes 2–3 the key's CRC (little-endian), bytes 4–35 the key,
        // and bytes 36–37 the CRC of bytes 0–35. Byte 1 stays zero.
        std::uint8_t* key = record.data() + 4;
        DeriveKey32(passphrase, mcuId, static_cast<int>(kSaltBytes), key);
        record[0] = 1;
        WriteLe16(record.data() + 2, Crc16(key, kUserKeySize));
    }
    // The outer CRC is computed last so that it covers the flag and key fields in both cases.
    WriteLe16(record.data() + 36, Crc16(record.data(), 36));
    return record;
}

bool StoreUserPassword(CWndMain& session, const char* user, const char* password) {
    if (password == nullptr || !session.ready() || !session.IsTransportUp()) return false;
    const int index = session.loginUserIndex();
    // Only users 0 to 3 exist, which gives items 0x20 to 0x23.
    if (index < 0 || index > 3) return false;
    // strnlen stops at kUserNameLimit, so an unterminated name is never read past 32 bytes.
    const std::string name = user != nullptr ? std::string(user, strnlen(user, kUserNameLimit))
                                             : session.loginUserName();

    // Always the device's current block, so that nothing written meanwhile is lost.
    const bool readOk = session.AreaRead(2, kCredentialArea);
    const auto read = session.transferData();
    // Oversized or empty replies are refused before anything is copied into work.
    if (!readOk || read.empty() || read.size() > kMaxBlockLength) {
        // The transfer buffer is cleared on every exit, so the credential block does not stay
        // there.
        session.ClearTransferData();
        return false;
    }
    Scrubbed work(kBlockBufferSize);
    std::copy(read.begin(), read.end(), work.data());
    session.ClearTransferData();
    const auto length = BlockTotalLength(work.data(), read.size());
    if (!length) return false;

    std::uint8_t key[kUserKeySize];
    // The device's MCU id is the salt for the user key.
    DeriveUserKey(password, name, session.mcuId().data(), key);
    const std::size_t total = AddCredItem(static_cast<std::uint8_t>(kPasswordItemBase + index),
                                          *length, work.data(), key, sizeof key);
    // The key is scrubbed straight after use, before the result is checked.
    SecureZero(key, sizeof key);
    if (total == 0) return false;  // not a credential block, or a damaged one

    // Rewrites the header: the magic in bytes 0–3, the new little-endian length in bytes 4–5, then
    // SealHeader. Bytes 8–15 are zeroed after the seal.
    std::memcpy(work.data(), kCredentialMagic, 4);
    WriteLe16(work.data() + 4, static_cast<std::uint16_t>(total));
    SealHeader(work.data());
    std::memset(work.data() + 8, 0, 8);
    const std::span<const std::uint8_t> block(work.data(), total);
    const bool written = session.AreaWrite(kCredentialWrite, block);
    // Cleared whether or not the write succeeded.
    session.ClearTransferData();
    if (!written) return false;
    // Later certificate operations edit this copy; they must keep the new digest.
    session.SetCredentialCopy(block);
    return true;
}

bool SendPskRecord(CWndMain& session, const char* passphrase) {
    if (passphrase == nullptr || !session.ready() || !session.IsTransportUp()) return false;
    // The record's salt is this device's MCU id, so each record fits only one device.
    auto record = BuildPskRecord(passphrase, session.mcuId().data());
    CommandFrameWriter writer(session.sequence().NextCommand(), kPskCommand);
    writer.Int32(kPskRecordTag).Binary(record);
    auto frame = std::move(writer).Finish();
    // Counts as sent when Send returns more than 0; no reply is awaited.
    const int sent = session.Send(frame);
    // Record and frame are scrubbed whatever Send returned.
    SecureZero(record.data(), record.size());
    SecureZero(frame.data(), frame.size());
    return sent > 0;
}

}  // namespace vexor
