/*
 * Parses an option text into an OptionList and looks entries up in it by number, by text or by
 * label. Each entry keeps its shown text and its number text apart. The combo builders show the
 * texts, while the writers and the matching of stored values compare the numbers.
 */
#include "settings/general/option_text.h"

#include "settings/general/number_text.h"
#include "settings/proptree/prop_tree_item.h"

namespace mxbeacon {

OptionList ParseOptionText(QStringView option, bool numeric) {
    OptionList list;
    // An empty option gives a list with no entries that is neither free nor labelled.
    if (option.isEmpty()) return list;
    if (option.endsWith(u',')) option.chop(1);
    bool first = true;
    for (const QStringView field : option.split(u',')) {
        // Only the very first field can make the list free; a later "*" is an ordinary entry. An
        // empty field, as in "a,,b", becomes an entry with an empty text.
        if (first && field == u"*") {
            list.freeList = true;
            first = false;
            continue;
        }
        first = false;
        OptionEntry entry;
        // The split is at the first ':', so "Low:1" gives the text "Low" and the number "1", and
        // "a:b:c" gives "a" and "b:c".
        const qsizetype colon = numeric ? field.indexOf(u':') : -1;
        if (colon >= 0) {
            entry.text = field.left(colon).toString();
            entry.number = field.mid(colon + 1).toString();
            entry.labelled = true;
            list.labels = true;
        } else {
            entry.text = field.toString();
            entry.number = entry.text;
        }
        list.entries.push_back(std::move(entry));
    }
    return list;
}

int OptionComboKind(const OptionList& list) {
    if (list.labels) return list.freeList ? 4 : 3;
    return list.freeList ? 2 : 1;
}

int FindLastIntEntry(const OptionList& list, long long value) {
    // Searching from the end makes a duplicated number resolve to its last entry.
    for (std::size_t i = list.entries.size(); i-- > 0;) {
        if (ReadLeadingInt(list.entries[i].number) == value) return static_cast<int>(i);
    }
    return -1;
}

int FindLastFloatEntry(const OptionList& list, float value) {
    for (std::size_t i = list.entries.size(); i-- > 0;) {
        if (NarrowToFloat(ReadLeadingDouble(list.entries[i].number)) == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FindLastTextEntry(const OptionList& list, QStringView value) {
    for (std::size_t i = list.entries.size(); i-- > 0;) {
        if (list.entries[i].text == value) return static_cast<int>(i);
    }
    return -1;
}

const QString* FindLabelNumber(const OptionList& list, QStringView label) {
    for (const OptionEntry& entry : list.entries) {
        // The pointer points into the list, so it is usable only while that list lives unchanged.
        if (entry.labelled && entry.text == label) return &entry.number;
    }
    return nullptr;
}

}  // namespace mxbeacon
