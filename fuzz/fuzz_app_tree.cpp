// The input as an application settings block and a device settings block, then texts: the General
// page builds its tree, runs the rules, checks for a save and writes every row back with fuzzed
// text. The tree stays within its limits, and every item a write changed carries a correct CRC.
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "settings/general/app_tree.h"
#include "settings/general/item_rules.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_model.h"
#include "vexorlib/blocks/settings_block.h"

namespace {

using namespace mxbeacon;

constexpr std::size_t kBuffer = 65536;  // a block's 16-bit length always fits
constexpr int kMaxWrites = 512;
// One setting makes at most a header and one row per option field (1024 option bytes).
constexpr int kRowsPerSetting = 1 + 1024;

// Takes a part of the input: a 16-bit length, then that many bytes (fewer at the end).
std::vector<std::uint8_t> Take(const std::uint8_t*& data, std::size_t& size) {
    if (size < 2) return {};
    std::size_t n = data[0] | static_cast<std::size_t>(data[1]) << 8;
    data += 2;
    size -= 2;
    if (n > size) n = size;
    std::vector<std::uint8_t> part(data, data + n);
    data += n;
    size -= n;
    return part;
}

int Depth(const CPropTreeItem* row) {
    int deepest = 0;
    for (const CPropTreeItem* c = row->child; c != nullptr; c = c->sibling) {
        const int d = 1 + Depth(c);
        if (d > deepest) deepest = d;
    }
    return deepest;
}

int Collect(PropTreeModel*, CPropTreeItem* item, void* out) {
    static_cast<std::vector<CPropTreeItem*>*>(out)->push_back(item);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> appenv(kBuffer, 0), envs(kBuffer, 0);
    const std::vector<std::uint8_t> a = Take(data, size), e = Take(data, size);
    std::copy(a.begin(), a.end(), appenv.begin());
    std::copy(e.begin(), e.end(), envs.begin());
    const std::vector<std::uint8_t> before = envs;
    const std::vector<std::uint8_t> texts(data, data + size);

    PropTreeModel tree;
    ItemRules rules;
    GeneralRowsTarget page{&tree, envs.data(), appenv.data(), &rules};
    BuildAPPTree(page);
    ValidateAPPItems(&tree.Root());

    std::vector<CPropTreeItem*> rows;
    tree.WalkItems(&tree.Root(), Collect, &rows);
    if (rows.size() > static_cast<std::size_t>(kMaxTreeRows + kRowsPerSetting)) std::abort();
    // The root row, the groups, and a header's rows below the deepest group.
    if (tree.Root().child != nullptr && Depth(tree.Root().child) > kMaxGroupDepth + 2) std::abort();

    std::size_t at = 0;
    auto nextText = [&]() {
        if (texts.empty()) return QString();
        const std::size_t n = texts[at % texts.size()] % 48;
        QByteArray bytes;
        for (std::size_t i = 1; i <= n; ++i)
            bytes.append(static_cast<char>(texts[(at + i) % texts.size()]));
        at += n + 1;
        return QString::fromUtf8(bytes);
    };
    int writes = 0;
    for (CPropTreeItem* row : rows) {
        if (writes++ == kMaxWrites) break;
        if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row)) {
            edit->valueText = nextText();
        } else if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(row)) {
            const QString text = nextText();
            if (!text.isEmpty() && text.front().unicode() % 2 == 0) {
                combo->SetValue(static_cast<int>(text.front().unicode() % 8) - 1);
            } else {
                combo->SetValueText(text);
            }
        }
        if (row->HasCheckBox()) {
            row->SetChecked(!row->IsChecked());
            ApplyAPPItemChecked(page, row);
        } else {
            ApplyAPPItemChanged(page, row);
        }
    }
    ValidateAPPItems(&tree.Root());

    // Writes change items in place: every changed item must carry its CRC.
    const auto total = vexor::BlockTotalLength(envs.data(), envs.size());
    if (envs != before && !total) std::abort();
    if (total) {
        vexor::ItemWalker walker(envs.data(), vexor::kBlockHeaderSize, *total,
                                 vexor::kMinItemLength, false);
        while (auto item = walker.Next()) {
            if (std::memcmp(envs.data() + item->offset, before.data() + item->offset,
                            item->length) != 0 &&
                !vexor::ItemCrcMatches(envs.data() + item->offset, item->length)) {
                std::abort();
            }
        }
    }
    if (std::memcmp(envs.data(), before.data(), vexor::kBlockHeaderSize) != 0) std::abort();
    return 0;
}
