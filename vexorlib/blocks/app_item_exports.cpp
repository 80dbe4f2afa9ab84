/*
 * Gives C callers typed access to setting values inside an exported block, each value addressed by
 * type and instance. Every function takes the raw block, finds its length with ExportedBlockLength
 * and passes both to a vexor setting helper. Setters turn the helper's result into 1 or 0, and a
 * null block gives 0 or leaves the output untouched. The serial-port setters rewrite single bit
 * fields of a value through WriteField, and the MAC pair maps six address bytes onto an eight-byte
 * span.
 */
#include <bit>
#include <cstring>

#include "vexorlib.h"
#include "vexorlib/blocks/app_items.h"
#include "vexorlib/blocks/export_length.h"

// Values are stored little-endian; float and double go in as their own bytes.
static_assert(std::endian::native == std::endian::little);

namespace {

using vexor::ExportedBlockLength;

const uint8_t* Bytes(const void* block) {
    return static_cast<const uint8_t*>(block);
}
uint8_t* Bytes(void* block) {
    return static_cast<uint8_t*>(block);
}

template <typename T>
T Read(const void* block, uint8_t type, uint8_t instance) {
    // Starting from zero makes a null block read as 0. The helper's result is dropped, so a caller
    // cannot tell a failed read from a stored value.
    T value{};
    if (block != nullptr) {
        vexor::ReadSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, 0, &value,
                                sizeof value);
    }
    return value;
}

// at is a byte offset into the value. The helper's bool becomes 1 or 0 for the C caller.
uint8_t Write(void* block, uint8_t type, uint8_t instance, size_t at, const void* data,
              size_t size) {
    if (block == nullptr) return 0;
    return vexor::WriteSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, at,
                                    data, size)
               ? 1
               : 0;
}

// Each setter below pairs a mask with the shift of its lowest set bit: 0x03 with 0, 0x1C with 2,
// 0xE0 with 5.
uint8_t WriteField(void* block, uint8_t type, uint8_t instance, size_t at, uint8_t mask, int shift,
                   uint8_t code) {
    if (block == nullptr) return 0;
    return vexor::WriteSettingField(Bytes(block), ExportedBlockLength(block), type, instance, at,
                                    mask, shift, code)
               ? 1
               : 0;
}

// Serial-port value: bytes 0-3 baud rate, byte 4 stop/data/parity, byte 5 type/flow.
constexpr size_t kLineByte = 4;
constexpr size_t kModeByte = 5;
// The eight bytes are read and written whole, so bytes 3 and 4, which lie between the address
// halves, keep their values.
constexpr size_t kMacSpan = 8;  // MAC bytes at value 0-2 and 5-7

}  // namespace

extern "C" {

VEXORLIB_API uint8_t GetAPPItem(const void* block, uint8_t type, uint8_t instance,
                                APPItemInfo* out) {
    if (block == nullptr) return 0;
    return vexor::GetAppItem(Bytes(block), ExportedBlockLength(block), type, instance, out) ? 1 : 0;
}

VEXORLIB_API uint16_t GetAPPInt16(const void* block, uint8_t type, uint8_t instance) {
    return Read<uint16_t>(block, type, instance);
}

// Reads the whole 16-bit value, whereas SetAPPBool writes only one bit of it.
VEXORLIB_API uint16_t GetAPPBool(const void* block, uint8_t type, uint8_t instance) {
    return GetAPPInt16(block, type, instance);
}

VEXORLIB_API uint8_t SetAPPInt16(void* block, uint8_t type, uint8_t instance, int16_t value) {
    return Write(block, type, instance, 0, &value, sizeof value);
}

VEXORLIB_API uint8_t SetAPPBool(void* block, uint8_t type, uint8_t instance, uint8_t value,
                                int bit) {
    if (block == nullptr) return 0;
    // value is passed on as a bool, so any non-zero value counts as set.
    return vexor::WriteSettingBit(Bytes(block), ExportedBlockLength(block), type, instance,
                                  value != 0, bit)
               ? 1
               : 0;
}

VEXORLIB_API int GetAPPAscii(const void* block, uint8_t type, uint8_t instance, char* out) {
    // No terminator is added here. out must be large enough for the stored data, and this function
    // does not check that.
    return GetAPPBinary(block, type, instance, out);
}

VEXORLIB_API uint8_t SetAPPAscii(void* block, uint8_t type, uint8_t instance, const char* text) {
    if (text == nullptr) return 0;
    // Stores strlen bytes, so the terminator is not written. A null text returns 0.
    return SetAPPBinary(block, type, instance, text, static_cast<int>(std::strlen(text)));
}

VEXORLIB_API int GetAPPBinary(const void* block, uint8_t type, uint8_t instance, void* out) {
    if (block == nullptr) return 0;
    return vexor::ReadSettingData(Bytes(block), ExportedBlockLength(block), type, instance,
                                  static_cast<uint8_t*>(out));
}

VEXORLIB_API uint8_t SetAPPBinary(void* block, uint8_t type, uint8_t instance, const void* data,
                                  int length) {
    // A negative length is refused before the cast, where it would become a huge size_t.
    if (block == nullptr || length < 0) return 0;
    return vexor::WriteSettingData(Bytes(block), ExportedBlockLength(block), type, instance,
                                   static_cast<const uint8_t*>(data), static_cast<size_t>(length))
               ? 1
               : 0;
}

VEXORLIB_API void GetAPPIPv4(const void* block, uint8_t type, uint8_t instance, uint32_t* out) {
    if (block == nullptr) return;
    // The four bytes come out as stored, with no change of byte order. out is not touched for a
    // null block.
    vexor::ReadSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, 0, out, 4);
}

VEXORLIB_API uint8_t SetAPPIPv4(void* block, uint8_t type, uint8_t instance,
                                const uint32_t* value) {
    return Write(block, type, instance, 0, value, 4);
}

VEXORLIB_API void GetAPPIPv6(const void* block, uint8_t type, uint8_t instance, uint8_t out[16]) {
    if (block == nullptr) return;
    vexor::ReadSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, 0, out, 16);
}

VEXORLIB_API uint8_t SetAPPIPv6(void* block, uint8_t type, uint8_t instance,
                                const uint8_t value[16]) {
    return Write(block, type, instance, 0, value, 16);
}

VEXORLIB_API void GetAPPMAC(const void* block, uint8_t type, uint8_t instance, uint8_t out[6]) {
    if (block == nullptr || out == nullptr) return;
    uint8_t span[kMacSpan];
    // A failed read leaves out untouched.
    if (!vexor::ReadSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, 0, span,
                                 sizeof span)) {
        return;
    }
    std::memcpy(out, span, 3);
    std::memcpy(out + 3, span + 5, 3);
}

VEXORLIB_API uint8_t SetAPPMAC(void* block, uint8_t type, uint8_t instance, const uint8_t mac[6]) {
    if (block == nullptr || mac == nullptr) return 0;
    uint8_t span[kMacSpan];
    // The span is read first so the two middle bytes are written back unchanged. If the read
    // fails, nothing is written.
    if (!vexor::ReadSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, 0, span,
                                 sizeof span)) {
        return 0;
    }
    std::memcpy(span, mac, 3);
    std::memcpy(span + 5, mac + 3, 3);
    return Write(block, type, instance, 0, span, sizeof span);
}

VEXORLIB_API int GetAPPInt32(const void* block, uint8_t type, uint8_t instance) {
    return Read<int32_t>(block, type, instance);
}

VEXORLIB_API uint8_t SetAPPInt32(void* block, uint8_t type, uint8_t instance, int value) {
    // Narrowed to int32_t so exactly four bytes are stored whatever the size of int.
    int32_t stored = value;
    return Write(block, type, instance, 0, &stored, sizeof stored);
}

VEXORLIB_API uint8_t SetAPPUartBaudrate(void* block, uint8_t type, uint8_t instance, int value) {
    // The baud rate is the 32-bit word at bytes 0-3 of the serial-port value.
    return SetAPPInt32(block, type, instance, value);
}

VEXORLIB_API int64_t GetAPPInt64(const void* block, uint8_t type, uint8_t instance) {
    return Read<int64_t>(block, type, instance);
}

VEXORLIB_API uint8_t SetAPPInt64(void* block, uint8_t type, uint8_t instance, int64_t value) {
    return Write(block, type, instance, 0, &value, sizeof value);
}

VEXORLIB_API float GetAPPFloat(const void* block, uint8_t type, uint8_t instance) {
    return Read<float>(block, type, instance);
}

VEXORLIB_API uint8_t SetAPPFloat(void* block, uint8_t type, uint8_t instance, float value) {
    // Stores the float's bit pattern through the four-byte IPv4 setter. With little-endian
    // asserted above, these bytes match the float in memory.
    uint32_t bits = std::bit_cast<uint32_t>(value);
    return SetAPPIPv4(block, type, instance, &bits);
}

VEXORLIB_API double GetAPPDouble(const void* block, uint8_t type, uint8_t instance) {
    return Read<double>(block, type, instance);
}

VEXORLIB_API uint8_t SetAPPDouble(void* block, uint8_t type, uint8_t instance, double value) {
    return Write(block, type, instance, 0, &value, sizeof value);
}

VEXORLIB_API void GetAPPUART(const void* block, uint8_t type, uint8_t instance, uint32_t out[2]) {
    if (block == nullptr || out == nullptr) return;
    // Word 0 is the baud rate and word 1 holds bytes 4-7, which include the line and mode bytes.
    // out changes only on a successful read.
    uint32_t words[2];
    if (vexor::ReadSettingBytes(Bytes(block), ExportedBlockLength(block), type, instance, 0, words,
                                sizeof words)) {
        out[0] = words[0];
        out[1] = words[1];
    }
}

VEXORLIB_API uint8_t SetAPPUartType(void* block, uint8_t type, uint8_t instance, uint8_t value) {
    // The type takes bits 2-4 of the mode byte.
    return WriteField(block, type, instance, kModeByte, 0x1C, 2, value);
}

VEXORLIB_API uint8_t SetAPPUartParity(void* block, uint8_t type, uint8_t instance, uint8_t value) {
    // Parity takes bits 5-7 of the line byte, data bits take bits 2-4 and stop bits take bits 0-1.
    return WriteField(block, type, instance, kLineByte, 0xE0, 5, value);
}

VEXORLIB_API uint8_t SetAPPUartDataBit(void* block, uint8_t type, uint8_t instance, uint8_t value) {
    return WriteField(block, type, instance, kLineByte, 0x1C, 2, value);
}

VEXORLIB_API uint8_t SetAPPUartStopBit(void* block, uint8_t type, uint8_t instance, uint8_t value) {
    return WriteField(block, type, instance, kLineByte, 0x03, 0, value);
}

VEXORLIB_API uint8_t SetAPPUartFlowCtrl(void* block, uint8_t type, uint8_t instance,
                                        uint8_t value) {
    // Flow control takes bits 5-7 of the mode byte.
    return WriteField(block, type, instance, kModeByte, 0xE0, 5, value);
}

}  // extern "C"
