/*
 * Validates and reads the device's secret blocks and wires a SecretStore into a Device. A block
 * holds a magic, a little-endian length, a header CRC and zero reserved bytes, followed by
 * CRC-checked items. BlockItems walks those items, and CheckSecretBlock adds the header checks and
 * the closing 0xFF/0xFF trailer. SecretStore keeps the credential and certificate blocks and the
 * last accepted PSK record, mirrors the blocks into device areas, and answers key and login checks
 * from them.
 */
#include "tests/devsim/secret_blocks.h"

#include <openssl/sha.h>

#include <cstring>

namespace devsim {
namespace {

constexpr uint8_t kStoreType = 11;
constexpr int32_t kPskTag = 200;

}  // namespace

uint16_t DeviceCrc16(const uint8_t* data, size_t n) {
    uint16_t crc = 0x1D0F;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

std::optional<std::vector<BlockItem>> BlockItems(const Bytes& block, size_t min_length) {
    std::vector<BlockItem> items;
    size_t at = kBlockHeaderSize;
    while (at < block.size()) {
        if (block.size() - at < min_length) return std::nullopt;
        const size_t length = ReadLe16(&block[at + 2]);
        // A length below min_length or past the block's end stops the walk, so `at` always
        // advances and stays in range.
        if (length < min_length || length > block.size() - at) return std::nullopt;
        // The item's CRC covers all its bytes except the last two, which hold it; an item of
        // length 40 has a 38-byte checked span.
        if (DeviceCrc16(&block[at], length - 2) != ReadLe16(&block[at + length - 2])) {
            return std::nullopt;
        }
        items.push_back({at, block[at], block[at + 1], length});
        at += length;
    }
    return items;
}

BlockCheck CheckSecretBlock(const Bytes& block, const char magic[4]) {
    if (block.size() < kBlockHeaderSize || block.size() > 0xFFFF) return BlockCheck::kBadLength;
    if (std::memcmp(block.data(), magic, 4) != 0) return BlockCheck::kBadMagic;
    if (ReadLe16(&block[4]) != block.size()) return BlockCheck::kBadLength;
    if (DeviceCrc16(block.data(), 6) != ReadLe16(&block[6])) return BlockCheck::kBadHeaderCrc;
    for (size_t i = 8; i < kBlockHeaderSize; ++i) {
        if (block[i] != 0) return BlockCheck::kReservedNotZero;
    }
    const auto items = BlockItems(block);
    if (!items) return BlockCheck::kBadItem;
    if (items->empty()) return BlockCheck::kNoTrailer;
    const BlockItem& last = items->back();
    if (last.type != 0xFF || last.sub != 0xFF || last.length != 8) return BlockCheck::kNoTrailer;
    return BlockCheck::kOk;
}

std::optional<Bytes> StoreItemValue(const Bytes& block, uint8_t sub) {
    if (block.size() < kBlockHeaderSize) return std::nullopt;
    const auto items = BlockItems(block);
    if (!items) return std::nullopt;
    for (const BlockItem& item : *items) {
        if (item.type != kStoreType || item.sub != sub) continue;
        // The value skips the four head bytes and the two CRC bytes, so an item of length 40
        // yields 34 bytes.
        const auto from = block.begin() + static_cast<ptrdiff_t>(item.at + 4);
        return Bytes(from, from + static_cast<ptrdiff_t>(item.length - 6));
    }
    return std::nullopt;
}

std::optional<PskRecord> ParsePskRecord(const Bytes& record) {
    // The record holds a flag of 0 or 1, a zero byte, the key's CRC at 2, the 32-byte key at 4,
    // and a CRC of the first 36 bytes at 36. A cleared record must be zero from byte 2 to byte 35.
    if (record.size() != kPskRecordSize || record[1] != 0 || record[0] > 1) return std::nullopt;
    if (DeviceCrc16(record.data(), 36) != ReadLe16(&record[36])) return std::nullopt;
    PskRecord psk;
    psk.set = record[0] == 1;
    std::memcpy(psk.key.data(), &record[4], 32);
    if (psk.set) {
        if (DeviceCrc16(psk.key.data(), 32) != ReadLe16(&record[2])) return std::nullopt;
    } else {
        for (size_t i = 2; i < 36; ++i) {
            if (record[i] != 0) return std::nullopt;
        }
    }
    return psk;
}

void SecretStore::Install(Device& device) {
    device_ = &device;
    // A block the device does not have stays an absent area.
    if (!credentials_.empty()) device.SetArea(2, kCredentialArea, credentials_);
    if (!certificates_.empty()) device.SetArea(2, kCertificateArea, certificates_);
    // Any earlier accept_write is chained: writes to other areas still go through it, and with
    // none they are accepted.
    auto previous = device.accept_write;
    device.accept_write = [this, previous](uint8_t sub, uint8_t sub2, const Bytes& bytes) {
        if (sub != 2 || (sub2 != kCredentialArea && sub2 != kCertificateArea)) {
            return previous ? previous(sub, sub2, bytes) : true;
        }
        const char* magic = sub2 == kCredentialArea ? "eVnC" : "eVnM";
        // A credential block must start with "eVnC" and a certificate block with "eVnM"; a refused
        // write leaves the stored block unchanged.
        if (refuse_all_ || CheckSecretBlock(bytes, magic) != BlockCheck::kOk) {
            ++refused_writes_;
            return false;
        }
        SetBlock(sub2, bytes);
        return true;
    };
    device.SetHandler(5, 2, 4, [this](const Command& cmd) -> std::optional<Reply> {
        // Only two parameters, the PSK tag followed by a binary record, are considered; anything
        // else counts as a refused PSK.
        const bool shaped = cmd.params.size() == 2 && cmd.params[0].AsInt32() == kPskTag &&
                            cmd.params[1].type == ValueType::kBinary;
        const auto record = shaped ? ParsePskRecord(cmd.params[1].value) : std::nullopt;
        if (record) {
            psk_ = record;
            if (on_psk) on_psk(cmd.params[1].value);
        } else {
            ++refused_psk_;
        }
        return std::nullopt;  // the host does not wait for an answer
    });
}

void SecretStore::SetBlock(uint8_t area, Bytes block) {
    Bytes& target = area == kCredentialArea ? credentials_ : certificates_;
    target = std::move(block);
    if (device_ != nullptr) device_->SetArea(2, area, target);
}

std::optional<Bytes> SecretStore::PasswordKey(int user) const {
    if (user < 0 || user > 3) return std::nullopt;
    // Users 0 to 3 map to store items 0x20 to 0x23 in the credential block.
    auto key = StoreItemValue(credentials_, static_cast<uint8_t>(0x20 + user));
    if (key && key->size() >= 32) key->resize(32);  // without the item's pad bytes
    return key;
}

std::optional<Bytes> SecretStore::AdminPskKey() const {
    if (!psk_) return std::nullopt;
    // An empty optional means no PSK record has arrived yet; empty bytes mean the last record was
    // a cleared one.
    if (!psk_->set) return Bytes{};
    return Bytes(psk_->key.begin(), psk_->key.end());
}

bool SecretStore::LoginResponseMatches(int user, const uint8_t challenge[16],
                                       const uint8_t response[20]) const {
    const auto key = PasswordKey(user);
    if (!key || key->size() != 32) return false;
    // The expected response is the SHA-1 of the 16-byte challenge followed by the 32-byte password
    // key.
    uint8_t message[16 + 32];
    std::memcpy(message, challenge, 16);
    std::memcpy(message + 16, key->data(), 32);
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(message, sizeof message, digest);
    return std::memcmp(digest, response, sizeof digest) == 0;
}

}  // namespace devsim
