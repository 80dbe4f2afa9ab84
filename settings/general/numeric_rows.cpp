/*
 * Builds the General page's integer and float rows from setting definitions and writes the user's
 * committed values back into the device settings block. Each Add function reads the stored value
 * and the limits from the definition's extra bytes, makes an edit or a combo through
 * AddNumericRow, marks the row invalid when the stored value lies outside the limits, and shows
 * the value. Each Write function turns the row's text or selection into a number through
 * CommittedInteger or CommittedFloat, clamps typed numbers to the row's limits, stores the result
 * and clears the invalid mark. When nothing can be committed, the stored value and the mark are
 * left as they were.
 */
#include "settings/general/numeric_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "settings/general/number_text.h"
#include "settings/general/option_text.h"
#include "settings/general/row_common.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"

namespace mxbeacon {
namespace {

// Copies sizeof(T) bytes at the offset with memcpy, so the extra bytes need no alignment for T.
// The callers read the two limits back to back: offsets 0 and 2 for the unsigned 16-bit ones, and
// 0 and 4 for the signed 32-bit and the float ones.
template <class T>
T ReadExtra(const APPItemInfo& item, int offset) {
    T value;
    std::memcpy(&value, item.extra + offset, sizeof value);
    return value;
}

// The row of a numeric setting: an edit for an empty option text, else a combo of the grammar's
// kind with `select` choosing what it shows.
struct NumericRow {
    CPropTreeItemEdit* edit = nullptr;
    CPropTreeItemCombo* combo = nullptr;
    OptionList list;
    CPropTreeItem* row() const {
        return edit != nullptr ? static_cast<CPropTreeItem*>(edit) : combo;
    }
};

// The option text is parsed as numeric, so "label:value" fields become labelled entries. The combo
// lists only the entries' shown texts, while optionText keeps the raw text so that the writers can
// parse it again for the label lookup.
NumericRow AddNumericRow(GeneralRowsTarget& page, const APPItemInfo& item, CPropTreeItem* parent,
                         int editKind) {
    NumericRow made;
    const QString option = SettingText(item.option, item.optionLength);
    if (option.isEmpty()) {
        made.edit = new CPropTreeItemEdit;
        TakeSetting(made.edit, item);
        made.edit->editKind = editKind;
        page.tree->AddItem(made.edit, parent);
        return made;
    }
    made.list = ParseOptionText(option, true);
    made.combo = new CPropTreeItemCombo;
    TakeSetting(made.combo, item);
    made.combo->optionText = option;
    made.combo->comboKind = OptionComboKind(made.list);
    made.combo->editKind = editKind;
    page.tree->AddItem(made.combo, parent);
    QStringList entries;
    for (const OptionEntry& entry : made.list.entries) entries << entry.text;
    made.combo->CreateList(entries, made.list.freeList);
    return made;
}

// Shows the stored value in a combo: the matching entry, or the value's text where the user may
// type one; a fixed list without a match marks the row invalid.
void ShowInCombo(CPropTreeItemCombo* combo, int match, const QString& valueText) {
    // Kind 2 always shows the text, even when an entry matches, and kind 4 shows it only without a
    // match. Kinds 1 and 3 without a match set no value and only get the invalid mark.
    const int kind = combo->comboKind;
    if (kind == 2 || ((kind == 4) && match < 0)) {
        combo->SetValueText(valueText);
    } else if (match >= 0) {
        combo->SetValue(match);
    } else {
        combo->invalid = 1;
    }
}

CPropTreeItem* AddIntegerItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent, long long value, long long minimum,
                              long long maximum) {
    NumericRow made = AddNumericRow(page, item, parent, kEditInteger);
    CPropTreeItem* row = made.row();
    row->minimum = static_cast<int>(minimum);
    row->maximum = static_cast<int>(maximum);
    // The invalid mark does not change what is shown: a stored 70 with limits 0..50 is still shown
    // as "70", only flagged.
    row->invalid = value < minimum || value > maximum;
    const QString text = QString::number(value);
    if (made.edit != nullptr) {
        made.edit->valueText = text;
    } else {
        // FindLastIntEntry picks the last entry with that number, so a number listed twice selects
        // the later entry.
        ShowInCombo(made.combo, FindLastIntEntry(made.list, value), text);
    }
    return row;
}

// The integer the user chose or typed, or nullopt when nothing is to be written. Typed numbers
// (edits, free combos) are limited, and the row shows the limited number.
std::optional<int> CommittedInteger(CPropTreeItem* row) {
    // Clamps to the maximum first and then to the minimum, so the minimum wins when it lies above
    // the maximum. For example, limits 0..100 and a typed "250" give 100 with limited set.
    auto limit = [row](int n, bool* limited) {
        *limited = false;
        if (n > row->maximum) {
            n = row->maximum;
            *limited = true;
        }
        if (n < row->minimum) {
            n = row->minimum;
            *limited = true;
        }
        return n;
    };
    bool limited = false;
    // An edit's text is always replaced by the number it parsed to, even when no limit applied. A
    // free combo's text is replaced only when the number was limited.
    if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row)) {
        const int n = limit(ReadLeadingInt(edit->valueText), &limited);
        edit->valueText = QString::number(n);
        return n;
    }
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(row);
    if (combo == nullptr) return std::nullopt;
    auto typed = [&]() -> std::optional<int> {
        const int n = limit(ReadLeadingInt(combo->valueText), &limited);
        if (limited) combo->SetValueText(QString::number(n));
        return n;
    };
    switch (combo->comboKind) {
        case 1:
            // Kind 1 has no labels, so the selected entry's shown text is also its number. With no
            // selection there is nothing to write.
            if (combo->Selection() < 0) return std::nullopt;
            return ReadLeadingInt(combo->Entries()[combo->Selection()]);
        case 2:
            return typed();
        case 3:
        case 4: {
            // The raw option text is parsed again to find the label the combo shows. A label that
            // no labelled field carries falls back to the typed number only in a free list (kind
            // 4); in kind 3 it writes nothing.
            const OptionList list = ParseOptionText(combo->optionText, true);
            if (const QString* number = FindLabelNumber(list, combo->valueText)) {
                return ReadLeadingInt(*number);
            }
            if (combo->comboKind == 4) return typed();
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

void WriteInteger(CPropTreeItem* row, const std::function<void(int)>& set) {
    if (row == nullptr) return;
    const std::optional<int> n = CommittedInteger(row);
    if (!n) return;
    set(*n);
    // The mark is cleared only after a value was written; a nullopt leaves both the stored value
    // and the invalid mark unchanged.
    row->invalid = 0;
}

// A float that is no number counts as 0.
float FloatOf(QStringView text) {
    // NarrowToFloat keeps NaN, so a "nan" text would pass on as NaN; here it becomes 0.
    const float f = NarrowToFloat(ReadLeadingDouble(text));
    return std::isnan(f) ? 0.0f : f;
}

std::optional<float> CommittedFloat(CPropTreeItem* row) {
    // A NaN becomes 0 and counts as limited, so the text is rewritten. A value beyond the float
    // range arrives as infinity and is clamped: "1e40" with a maximum of 100 becomes 100 and the
    // text "100". A value within the limits keeps the typed text as it stands.
    auto typed = [row](QString* text) -> float {
        float f = NarrowToFloat(ReadLeadingDouble(*text));
        bool limited = std::isnan(f);  // no number: 0, shown as such
        if (limited) f = 0.0f;
        if (f > row->floatMaximum) {
            f = row->floatMaximum;
            limited = true;
        }
        if (f < row->floatMinimum) {
            f = row->floatMinimum;
            limited = true;
        }
        if (limited) *text = FormatFloatG(f);
        return f;
    };
    if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row)) return typed(&edit->valueText);
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(row);
    if (combo == nullptr) return std::nullopt;
    // Works on a copy of the text and calls SetValueText only when the copy changed, so a value
    // within the limits leaves the combo untouched.
    auto typedCombo = [&]() {
        QString text = combo->valueText;
        const float f = typed(&text);
        if (text != combo->valueText) combo->SetValueText(text);
        return f;
    };
    switch (combo->comboKind) {
        case 1:
            if (combo->Selection() < 0) return std::nullopt;
            return FloatOf(combo->Entries()[combo->Selection()]);
        case 2:
            return typedCombo();
        case 3:
        case 4: {
            const OptionList list = ParseOptionText(combo->optionText, true);
            if (const QString* number = FindLabelNumber(list, combo->valueText))
                return FloatOf(*number);
            if (combo->comboKind == 4) return typedCombo();
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

CPropTreeItem* AddAPPInt16Item(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent) {
    return AddIntegerItem(page, item, parent, GetAPPInt16(page.envs, item.type, item.instance),
                          ReadExtra<std::uint16_t>(item, 0), ReadExtra<std::uint16_t>(item, 2));
}

CPropTreeItem* AddAPPInt32Item(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent) {
    return AddIntegerItem(page, item, parent, GetAPPInt32(page.envs, item.type, item.instance),
                          ReadExtra<std::int32_t>(item, 0), ReadExtra<std::int32_t>(item, 4));
}

CPropTreeItem* AddAPPFloatItem(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent) {
    const float value = GetAPPFloat(page.envs, item.type, item.instance);
    NumericRow made = AddNumericRow(page, item, parent, kEditText);
    CPropTreeItem* row = made.row();
    row->floatMinimum = ReadExtra<float>(item, 0);
    row->floatMaximum = ReadExtra<float>(item, 4);
    // A NaN stored value fails both comparisons and is therefore not marked invalid.
    row->invalid = value < row->floatMinimum || value > row->floatMaximum;
    const QString text = FormatFloatG(value);
    if (made.edit != nullptr) {
        made.edit->valueText = text;
    } else {
        // Each entry's number text is narrowed to a float and compared exactly with the stored
        // float.
        ShowInCombo(made.combo, FindLastFloatEntry(made.list, value), text);
    }
    return row;
}

void WriteAPPInt16(GeneralRowsTarget& page, CPropTreeItem* row) {
    WriteInteger(row, [&](int n) {
        SetAPPInt16(page.envs, row->type, row->instance, static_cast<std::int16_t>(n));
    });
}

void WriteAPPInt32(GeneralRowsTarget& page, CPropTreeItem* row) {
    WriteInteger(row, [&](int n) { SetAPPInt32(page.envs, row->type, row->instance, n); });
}

void WriteAPPFloat(GeneralRowsTarget& page, CPropTreeItem* row) {
    if (row == nullptr) return;
    const std::optional<float> f = CommittedFloat(row);
    if (!f) return;
    SetAPPFloat(page.envs, row->type, row->instance, *f);
    row->invalid = 0;
}

}  // namespace mxbeacon
