// Arbitrary bytes as an application settings block: GetAPPItem and the typed accessors must
// stay inside the block, and a write must leave the found item with a correct CRC.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "vexorlib/blocks/app_items.h"
#include "vexorlib/blocks/settings_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    auto info = std::make_unique<APPItemInfo>();
    auto area = std::make_unique<uint8_t[]>(vexor::kAppAreaSize);

    // Every item the walk reaches, looked up by its own type and instance.
    auto total = vexor::BlockTotalLength(block.data(), size);
    if (!total) return 0;
    vexor::ItemWalker walker(block.data(), vexor::kBlockHeaderSize, *total, vexor::kMinItemLength,
                             false);
    int budget = 64;
    while (auto item = walker.Next()) {
        if (--budget == 0) break;
        uint8_t type = item->type, instance = item->sub;
        vexor::GetAppItem(block.data(), size, type, instance, info.get());
        vexor::ReadSettingData(block.data(), size, type, instance, area.get());
        uint8_t bytes[16];
        vexor::ReadSettingBytes(block.data(), size, type, instance, 0, bytes, sizeof bytes);
        vexor::ReadSettingBytes(block.data(), size, type, instance, 4, bytes, 4);

        const uint8_t text[] = "fuzzed text";
        bool wrote = vexor::WriteSettingData(block.data(), size, type, instance, text, 11);
        wrote |= vexor::WriteSettingBytes(block.data(), size, type, instance, 0, bytes, 8);
        wrote |= vexor::WriteSettingField(block.data(), size, type, instance, 5, 0xE0, 5, 3);
        wrote |= vexor::WriteSettingBit(block.data(), size, type, instance, true, 9);
        if (wrote) {
            auto found = vexor::FindSettingValue(block.data(), size, type, instance);
            if (!found) std::abort();
            if (!vexor::ItemCrcMatches(block.data() + found->itemOffset, found->itemLength)) {
                std::abort();
            }
        }
    }
    return 0;
}
