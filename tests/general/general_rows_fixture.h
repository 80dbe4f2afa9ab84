// Definitions and device settings blocks for the General page's row tests, and a compact picture
// of the rows a builder made.
#pragma once

#include <QStringList>
#include <cstring>
#include <memory>
#include <string>

#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_model.h"
#include "tests/blocks/block_builder.h"
#include "vexorlib.h"

namespace mxbeacon::generaltest {

using blocktest::Bytes;

// A definition as GetAPPItem returns it (the value area may be of any size here).
inline std::unique_ptr<APPItemInfo> Definition(std::uint8_t type, std::uint8_t instance,
                                               const Bytes& value, const std::string& label,
                                               const std::string& option = {},
                                               const Bytes& extra = {}) {
    auto item = std::make_unique<APPItemInfo>();
    *item = APPItemInfo{};
    item->type = type;
    item->instance = instance;
    if (!value.empty()) std::memcpy(item->value, value.data(), value.size());
    item->valueLength = static_cast<std::int32_t>(value.size());
    std::memcpy(item->label, label.data(), label.size());
    item->labelLength = static_cast<std::int32_t>(label.size());
    std::memcpy(item->option, option.data(), option.size());
    item->optionLength = static_cast<std::int32_t>(option.size());
    if (!extra.empty()) std::memcpy(item->extra, extra.data(), extra.size());
    item->extraLength = static_cast<std::int32_t>(extra.size());
    return item;
}

// A text-like value area of `size` bytes: data, the flag byte at size - 3 and the used length.
inline Bytes TextArea(const std::string& data, std::size_t size, std::uint8_t flag = 0,
                      int used = -1) {
    Bytes area(size, 0);
    std::memcpy(area.data(), data.data(), std::min(data.size(), size));
    if (size >= 3) area[size - 3] = flag;
    const int n = used < 0 ? static_cast<int>(data.size()) : used;
    if (size >= 2) blocktest::PutLe16(area, size - 2, static_cast<std::uint16_t>(n));
    return area;
}

// A definition item of an application settings block: value (any size), label, option and rule
// texts (each zero-ended and padded to 4 bytes), extra bytes.
inline Bytes DefinitionItem(std::uint8_t type, std::uint8_t instance, const Bytes& value,
                            const std::string& label = {}, const std::string& option = {},
                            const std::string& rule = {}, Bytes extra = {}) {
    auto padded = [](const std::string& text) {
        Bytes b(text.begin(), text.end());
        b.push_back(0);
        b.resize((b.size() + 3) / 4 * 4, 0);
        return b;
    };
    Bytes body = value;
    std::size_t descriptionUnits = 0;
    if (!label.empty() || !option.empty() || !rule.empty()) {
        const Bytes l = padded(label);
        const Bytes o = option.empty() ? Bytes{} : padded(option);
        const Bytes r = rule.empty() ? Bytes{} : padded(rule);
        for (const Bytes* part : {&l, &o, &r}) body.insert(body.end(), part->begin(), part->end());
        body.push_back(static_cast<std::uint8_t>(l.size() / 4));
        body.push_back(static_cast<std::uint8_t>(o.size() / 4));
        body.push_back(static_cast<std::uint8_t>(r.size() / 4));
        body.push_back(0);
        descriptionUnits = (l.size() + o.size() + r.size()) / 4 + 1;
    }
    extra.resize((extra.size() + 3) / 4 * 4, 0);
    body.insert(body.end(), extra.begin(), extra.end());
    return blocktest::Setting(type, instance, body, static_cast<std::uint8_t>(descriptionUnits),
                              static_cast<std::uint8_t>(extra.size() / 4));
}

// The used text of a stored text-like value.
inline std::string StoredText(const Bytes& envs, std::uint8_t type, std::uint8_t instance) {
    char area[APPITEM_AREA_SIZE] = {};
    const int v = GetAPPAscii(envs.data(), type, instance, area);
    if (v < 2) return "<absent>";
    const int used = blocktest::Le16(reinterpret_cast<const std::uint8_t*>(area) + v - 2);
    return std::string(area, static_cast<std::size_t>(std::min(used, v)));
}

// One row as "label=value" with its marks: "!" invalid, "~" range, "#" disabled, "*" masked,
// "[x]"/"[ ]" a check box, "<n" an edit's text limit, "{a/b}" a combo's entries with the selected
// one in capitals of brackets "(a)".
inline QString Picture(const CPropTreeItem& row) {
    QString s;
    if (row.HasCheckBox()) s += row.IsChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
    s += row.label;
    if (const auto* edit = dynamic_cast<const CPropTreeItemEdit*>(&row)) {
        s += u'=' + edit->valueText + u'<' + QString::number(edit->textLimit);
        if (edit->passwordMask) s += u'*';
    } else if (const auto* combo = dynamic_cast<const CPropTreeItemCombo*>(&row)) {
        QStringList entries;
        for (int i = 0; i < combo->Entries().size(); ++i) {
            entries << (i == combo->Selection() ? u'(' + combo->Entries()[i] + u')'
                                                : combo->Entries()[i]);
        }
        s += u'=' + combo->valueText + u'{' + entries.join(u'/') + u'}';
    }
    if (row.invalid) s += u'!';
    if (row.rangeMark) s += u'~';
    if (row.IsDisabled()) s += u'#';
    return s;
}

// The row and its descendants, pre-order, "; "-separated, children inside "( )".
inline QString SubtreePicture(const CPropTreeItem& row) {
    QString s = Picture(row);
    if (row.child != nullptr) {
        QStringList children;
        for (const CPropTreeItem* c = row.child; c != nullptr; c = c->sibling)
            children << SubtreePicture(*c);
        s += QStringLiteral(" (") + children.join(QStringLiteral("; ")) + u')';
    }
    return s;
}

// The n-th row of the subtree in pre-order (0: the row itself), or null.
inline CPropTreeItem* NthRow(CPropTreeItem* row, int n) {
    int seen = 0;
    CPropTreeItem* found = nullptr;
    auto walk = [&](auto&& self, CPropTreeItem* r) -> void {
        if (r == nullptr || found != nullptr) return;
        if (seen++ == n) {
            found = r;
            return;
        }
        for (CPropTreeItem* c = r->child; c != nullptr; c = c->sibling) self(self, c);
    };
    walk(walk, row);
    return found;
}

}  // namespace mxbeacon::generaltest
