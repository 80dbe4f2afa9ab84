// Application setting items: definitions in the application settings block (APPENV), values in
// the device settings block (ENVS), both matched by type and instance.
//
// A setting item is head (4), value (V), description part (D), extra part (X), two count bytes
// (D / 4, X / 4) and the CRC, so V = L - D - X - 8. An item whose V is negative or above
// APPITEM_AREA_SIZE is treated as absent. Items are found by the unchecked walk; CRCs are not
// verified on lookup, and every write reseals the item's CRC.
//
// bufferLength is how many bytes of block may be touched; a header whose total length exceeds it
// finds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vexorlib.h"

namespace vexor {

inline constexpr size_t kAppAreaSize = APPITEM_AREA_SIZE;

struct SettingValue {
    size_t itemOffset;
    size_t itemLength;
    size_t valueSize;  // V
};

std::optional<SettingValue> FindSettingValue(const uint8_t* block, size_t bufferLength,
                                             uint8_t type, uint8_t instance);

bool GetAppItem(const uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                APPItemInfo* out);

// Fixed-width values: size bytes at value byte `at`. False (out or block untouched) when the
// item is absent or its value area does not reach that far.
bool ReadSettingBytes(const uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                      size_t at, void* out, size_t size);
bool WriteSettingBytes(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                       size_t at, const void* data, size_t size);

// Replaces the bits of value byte `at` selected by mask with code << shift; a code that does not
// fit the mask is refused.
bool WriteSettingField(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                       size_t at, uint8_t mask, int shift, uint8_t code);

// Sets bit `bit` (0-15) of the 16-bit value to on; other bits kept.
bool WriteSettingBit(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance, bool on,
                     int bit);

// Texts and binary data: at most V - 4 bytes from value byte 0, the used length (16-bit) in the
// last two value bytes. Read copies the whole value area to out (kAppAreaSize bytes) and returns
// V, 0 when absent.
int ReadSettingData(const uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                    uint8_t* out);
bool WriteSettingData(uint8_t* block, size_t bufferLength, uint8_t type, uint8_t instance,
                      const uint8_t* data, size_t length);

}  // namespace vexor
