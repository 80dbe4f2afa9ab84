#pragma once
// The option text of an application setting: the entries of its combo row. Fields are separated
// by ',' (a ',' at the very end only ends the last field) and are not trimmed. A first field "*"
// makes the list free (the user may type) and is no entry. For numbers a field "label:value" is a
// labelled entry; any other field is its own entry and number, and one labelled field makes the
// whole list a label list. For texts every field is an entry, whole.

#include <QString>
#include <QStringView>
#include <vector>

namespace mxbeacon {

struct OptionEntry {
    QString text;    // what the list shows
    QString number;  // the text of its number (the field after its first ':', or the field)
    bool labelled = false;
};

struct OptionList {
    bool freeList = false;
    bool labels = false;  // numeric lists only
    std::vector<OptionEntry> entries;
};

OptionList ParseOptionText(QStringView option, bool numeric);

// Combo kind of a parsed list: 1 fixed, 2 free, 3 fixed labels, 4 free labels.
int OptionComboKind(const OptionList& list);

// The last entry whose number equals the value exactly, or -1.
int FindLastIntEntry(const OptionList& list, long long value);
int FindLastFloatEntry(const OptionList& list, float value);
// The last entry whose whole text equals the value, or -1.
int FindLastTextEntry(const OptionList& list, QStringView value);

// The number text of the first labelled field whose label equals the text exactly, or null.
const QString* FindLabelNumber(const OptionList& list, QStringView label);

}  // namespace mxbeacon
