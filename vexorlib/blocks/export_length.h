// The exports take blocks without a length: the caller vouches for the total length in the
// header (at least the 16 header bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "vexorlib/blocks/settings_block.h"

namespace vexor {

inline size_t ExportedBlockLength(const void* block) {
    return std::max(size_t{ReadLe16(static_cast<const uint8_t*>(block) + 4)}, kBlockHeaderSize);
}

}  // namespace vexor
