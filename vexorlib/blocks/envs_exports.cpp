/*
 * Exposes the device settings codec as C functions that take blocks without a buffer length. Each
 * one takes the length from the block header through ExportedBlockLength, calls the matching vexor
 * function, and turns its result into the exported return value.
 */
#include <algorithm>
#include <cstring>

#include "vexorlib.h"
#include "vexorlib/blocks/envs_codec.h"
#include "vexorlib/blocks/export_length.h"
#include "vexorlib/crypto/wlan_psk.h"

using vexor::ExportedBlockLength;

extern "C" {

VEXORLIB_API int DecodeENVS(const void* block, ENVSInfo* out) {
    // A null block still clears out, as DecodeEnvs does on its own failures.
    if (block == nullptr) {
        if (out != nullptr) std::memset(out, 0, sizeof *out);
        return ENVS_BAD_MAGIC;
    }
    return vexor::DecodeEnvs(static_cast<const uint8_t*>(block), ExportedBlockLength(block), out);
}

VEXORLIB_API int EncodeENVS(void* block, const ENVSInfo* in) {
    if (block == nullptr) return ENVS_BAD_MAGIC;
    // A passphrase with no key (longer than 64) leaves the key zeroed.
    const auto derive = [](const char* passphrase, const char* ssid, uint8_t key[32]) {
        vexor::DeriveWlanPsk(passphrase, ssid, key);
    };
    // The derive lambda captures nothing, so it converts to the WlanPskDeriver function pointer.
    return vexor::EncodeEnvs(static_cast<uint8_t*>(block), ExportedBlockLength(block), in, derive);
}

VEXORLIB_API int32_t GetDevice(const void* block, char* out) {
    if (block == nullptr || out == nullptr) return 0;
    auto name = vexor::ProductName(static_cast<const uint8_t*>(block), ExportedBlockLength(block));
    if (!name) return 0;
    // out must hold ENVS_DEVICE_NAME_SIZE bytes: a longer name is cut to one less and always
    // terminated.
    size_t count = std::min(name->size(), size_t{ENVS_DEVICE_NAME_SIZE - 1});
    std::memcpy(out, name->data(), count);
    out[count] = '\0';
    return 1;
}

VEXORLIB_API int32_t CopyENVS(void* destination, const void* source) {
    if (destination == nullptr || source == nullptr) return 0;
    return vexor::CopyEnvs(static_cast<uint8_t*>(destination), ExportedBlockLength(destination),
                           static_cast<const uint8_t*>(source), ExportedBlockLength(source))
               ? 1
               : 0;
}

}  // extern "C"
