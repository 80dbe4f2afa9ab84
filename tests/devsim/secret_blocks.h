// The device's credential block ("eVnC": password digests and private keys) and certificate
// block ("eVnM"), and its pre-shared-key record. Written from the device's side: it checks every
// block it is given and keeps only sound ones.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tests/devsim/device.h"

namespace devsim {

// The header every block starts with: magic, total length, header CRC and reserved bytes.
inline constexpr size_t kBlockHeaderSize = 16;

enum class BlockCheck {
    kOk,
    kBadMagic,
    kBadLength,  // shorter than a header, or the header's total is not the block's size
    kBadHeaderCrc,
    kReservedNotZero,
    kBadItem,    // an item too short, running past the end, or failing its CRC
    kNoTrailer,  // the last item is not the trailer
};

uint16_t DeviceCrc16(const uint8_t* data, size_t n);

// One item of a block as the device's walk finds it.
struct BlockItem {
    size_t at;  // offset of its head in the block
    uint8_t type;
    uint8_t sub;
    size_t length;  // the whole item, head and CRC included
};
// Every item from offset 16 to the end of `block`, or nothing when one is shorter than
// `min_length`, runs past the end or fails its CRC.
std::optional<std::vector<BlockItem>> BlockItems(const Bytes& block, size_t min_length = 6);

BlockCheck CheckSecretBlock(const Bytes& block, const char magic[4]);
// The value area of store item (11, sub) of a block that passed the check.
std::optional<Bytes> StoreItemValue(const Bytes& block, uint8_t sub);

inline constexpr size_t kPskRecordSize = 38;
struct PskRecord {
    bool set = false;  // false: the key was cleared
    std::array<uint8_t, 32> key{};
};
// Nothing when the size, the flag bytes or either CRC is wrong, or a cleared record holds bytes.
std::optional<PskRecord> ParsePskRecord(const Bytes& record);

// The blocks and the pre-shared key of one device. Install() serves the blocks as areas 2/2 and
// 2/4, takes sound writes to them (and refuses the rest) and takes 5/2/4 records.
class SecretStore {
  public:
    static constexpr uint8_t kCredentialArea = 2;
    static constexpr uint8_t kCertificateArea = 4;

    void Install(Device& device);
    void SetBlock(uint8_t area, Bytes block);
    const Bytes& block(uint8_t area) const {
        return area == kCredentialArea ? credentials_ : certificates_;
    }
    // The stored password key of user 0 to 3 (item 0x20 + user).
    std::optional<Bytes> PasswordKey(int user) const;
    // The device's check of a login response (5/4/2) of user 0 to 3 to its 16-byte challenge:
    // SHA-1 of the challenge followed by the user's stored password key.
    bool LoginResponseMatches(int user, const uint8_t challenge[16],
                              const uint8_t response[20]) const;
    // The key a TLS handshake must use once a record was taken (cleared: nothing).
    const std::optional<PskRecord>& psk() const { return psk_; }
    // The key the device's TLS side holds for the admin once a record was taken: the record's
    // key, or an empty key when it was cleared. Nothing before any record.
    std::optional<Bytes> AdminPskKey() const;
    int refused_writes() const { return refused_writes_; }
    // A device that refuses every credential and certificate write (sound or not).
    void RefuseWrites(bool refuse) { refuse_all_ = refuse; }
    // Told of every pre-shared-key record taken (38 bytes as sent).
    std::function<void(const Bytes& record)> on_psk;
    int refused_psk() const { return refused_psk_; }

  private:
    Device* device_ = nullptr;
    Bytes credentials_;
    Bytes certificates_;
    std::optional<PskRecord> psk_;
    int refused_writes_ = 0;
    int refused_psk_ = 0;
    bool refuse_all_ = false;
};

}  // namespace devsim
