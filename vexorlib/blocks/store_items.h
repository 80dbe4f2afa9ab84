// Items of the credential block ("eVnC") and the certificate block ("eVnM"). Every item the
// library stores there has type 11; its sub says what the value is. The two families differ only
// in the magic they check and write.
//
// block always points to a buffer of kBlockBufferSize bytes; length is the block's current length
// (0, in the add operations only, for a block that does not exist yet). Results are the new total
// length, or 0 with the block unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexor {

inline constexpr char kCredentialMagic[4] = {'e', 'V', 'n', 'C'};
inline constexpr char kCertificateMagic[4] = {'e', 'V', 'n', 'M'};
inline constexpr uint8_t kStoreItemType = 11;
// The area the credential block is read from (3/2/2) and written to (4/2/2).
inline constexpr uint8_t kCredentialArea = 2;

int HasStoreItem(const char magic[4], const uint8_t* block, size_t length, uint8_t type,
                 uint8_t sub);
size_t RemoveStoreItem(const char magic[4], uint8_t* block, size_t length, uint8_t type,
                       uint8_t sub);
// The new item goes last before the trailer; an existing (11, sub) is replaced. An add that
// would take the block past kMaxBlockLength is refused.
size_t AddStoreItem(const char magic[4], uint8_t sub, size_t length, uint8_t* block,
                    const uint8_t* value, size_t valueLength);
// Copies the value area of item (11, sub), cut to outCapacity; returns the bytes copied, 0 when
// there is none, the magic differs or the block is shorter than its header.
size_t FindStoreItem(const char magic[4], const uint8_t* block, size_t length, uint8_t sub,
                     uint8_t* out, size_t outCapacity);

inline int HasCredItem(const uint8_t* block, size_t length, uint8_t type, uint8_t sub) {
    return HasStoreItem(kCredentialMagic, block, length, type, sub);
}
inline size_t RemoveCredItem(uint8_t* block, size_t length, uint8_t type, uint8_t sub) {
    return RemoveStoreItem(kCredentialMagic, block, length, type, sub);
}
inline size_t AddCredItem(uint8_t sub, size_t length, uint8_t* block, const uint8_t* value,
                          size_t valueLength) {
    return AddStoreItem(kCredentialMagic, sub, length, block, value, valueLength);
}

inline int HasCertItem(const uint8_t* block, size_t length, uint8_t type, uint8_t sub) {
    return HasStoreItem(kCertificateMagic, block, length, type, sub);
}
inline size_t RemoveCertItem(uint8_t* block, size_t length, uint8_t type, uint8_t sub) {
    return RemoveStoreItem(kCertificateMagic, block, length, type, sub);
}
inline size_t AddCertItem(uint8_t sub, size_t length, uint8_t* block, const uint8_t* value,
                          size_t valueLength) {
    return AddStoreItem(kCertificateMagic, sub, length, block, value, valueLength);
}
inline size_t FindCertItem(const uint8_t* block, size_t length, uint8_t sub, uint8_t* out,
                           size_t outCapacity) {
    return FindStoreItem(kCertificateMagic, block, length, sub, out, outCapacity);
}

}  // namespace vexor
