/*
 * Helpers shared by the General page's row builders and writers. They decode definition bytes to
 * text and copy a definition's label and identity onto a row. They also read a stored text
 * setting's bytes, encode a text into a byte budget and summarize a group's children on one line.
 */
#include "settings/general/row_common.h"

#include <algorithm>
#include <array>

#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/setting_text.h"

namespace mxbeacon {

QString SettingText(const char* bytes, int length) {
    // A negative length gives an empty text, and a length beyond the area is cut to the area.
    const int n = std::clamp(length, 0, APPITEM_AREA_SIZE);
    return Utf8BytesToString(static_cast<std::size_t>(n),
                             reinterpret_cast<const std::uint8_t*>(bytes));
}

void TakeSetting(CPropTreeItem* row, const APPItemInfo& item) {
    row->label = SettingText(item.label, item.labelLength);
    row->type = item.type;
    row->instance = item.instance;
}

QByteArray StoredTextBytes(const std::uint8_t* envs, std::uint8_t type, std::uint8_t instance,
                           int definitionSize) {
    std::array<char, APPITEM_AREA_SIZE> area{};
    const int stored = GetAPPAscii(envs, type, instance, area.data());
    if (stored < 4 || stored > APPITEM_AREA_SIZE || definitionSize < 4) return {};
    const auto at = [&area](int i) {
        return static_cast<std::uint8_t>(area[static_cast<std::size_t>(i)]);
    };
    // The last two stored bytes hold the used length, low byte first: stored 10 with bytes 0x05
    // 0x00 gives 5. The result keeps the smallest of that length, the stored bytes before the
    // trailer and the definition size minus 4.
    const int used = at(stored - 2) | (at(stored - 1) << 8);
    return QByteArray(area.data(), std::min({used, stored - 4, definitionSize - 4}));
}

QByteArray Utf8Within(const QString& text, int room) {
    if (room <= 0) return {};
    // The converter gets room plus one bytes, and the count it returns, less one, is kept. A count
    // of 0 or less gives an empty array.
    QByteArray bytes(room + 1, '\0');
    const int written = StringToUtf8(text, bytes.data(), static_cast<std::size_t>(room) + 1);
    bytes.truncate(written > 0 ? written - 1 : 0);
    return bytes;
}

}  // namespace mxbeacon

namespace mxbeacon {

QString BuildItemSummary(const CPropTreeItem* row) {
    QString summary;
    if (row == nullptr) return summary;
    // Children are joined by single spaces, and a nested row's summary is inserted in place. A
    // child of none of these kinds adds only its separator. For example, a checked box, an integer
    // edit "12" and a combo showing "Low" give "1 12 Low".
    for (CPropTreeItem* c = row->child; c != nullptr; c = c->sibling) {
        if (c != row->child) summary += u' ';
        if (c->HasChildren()) {
            summary += BuildItemSummary(c);
        } else if (c->HasCheckBox()) {
            summary += c->IsChecked() ? u'1' : u'0';
        } else if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(c)) {
            // 0x90 and 0x97 are kSettingInt16 and kSettingInt32. Only their edits without an
            // option text are normalized through ReadLeadingInt; every other edit gives its text
            // as it stands.
            const bool integer = (c->type == 0x90 || c->type == 0x97) && c->optionText.isEmpty();
            summary += integer ? QString::number(ReadLeadingInt(edit->valueText)) : edit->valueText;
        } else if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(c)) {
            summary += combo->valueText;
        }
    }
    return summary;
}

}  // namespace mxbeacon
