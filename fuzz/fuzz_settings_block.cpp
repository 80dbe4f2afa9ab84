// Arbitrary bytes as a settings block: the walks, the device settings codec, the import copy and
// the store-item operations must stay inside the bytes they are given.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vexorlib/blocks/envs_codec.h"
#include "vexorlib/blocks/settings_block.h"
#include "vexorlib/blocks/store_items.h"

namespace {

void FixedPsk(const char*, const char*, uint8_t out[32]) {
    std::memset(out, 0x5C, 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly sized copies, so any access past the block is caught.
    std::vector<uint8_t> block(data, data + size);

    uint8_t value[256];
    vexor::FindItemValue(size, block.data(), 12, 0, value, sizeof value);

    ENVSInfo record;
    int decoded = vexor::DecodeEnvs(block.data(), size, &record);
    std::vector<uint8_t> encoded(block);
    int encodedResult = vexor::EncodeEnvs(encoded.data(), size, &record, FixedPsk);
    if (decoded != encodedResult) std::abort();
    if (decoded == ENVS_OK && vexor::DecodeEnvs(encoded.data(), size, &record) != ENVS_OK) {
        std::abort();  // an encode must leave an intact block intact
    }
    vexor::DhcpFlagOfBlock(block.data(), size);
    vexor::ProductName(block.data(), size);

    std::vector<uint8_t> destination(block);
    vexor::CopyEnvs(destination.data(), destination.size(), block.data(), size);

    if (size <= vexor::kBlockBufferSize) {
        std::vector<uint8_t> store(vexor::kBlockBufferSize, 0);
        std::memcpy(store.data(), data, size);
        size_t length = size > vexor::kMaxBlockLength ? vexor::kMaxBlockLength : size;
        vexor::HasCredItem(store.data(), length, 11, 1);
        vexor::FindCertItem(store.data(), length, 1, value, sizeof value);
        size_t added = vexor::AddCredItem(2, length, store.data(), data, size > 64 ? 64 : size);
        if (added > vexor::kMaxBlockLength) std::abort();
        if (added > 0 && vexor::HasCredItem(store.data(), added, 11, 2) != 1) std::abort();
        vexor::RemoveCredItem(store.data(), added > 0 ? added : length, 11, 2);
    }
    return 0;
}
