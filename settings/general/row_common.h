#pragma once
// What every builder of the General page's rows shares: the definition's texts as the rows show
// them, and the used part of a text-like stored value.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "settings/proptree/prop_tree_item.h"
#include "vexorlib.h"

namespace mxbeacon {

// `length` bytes of a definition's UTF-8 area as text (a length outside the area is cut to it).
QString SettingText(const char* bytes, int length);

// The row carries the definition's label, type and instance.
void TakeSetting(CPropTreeItem* row, const APPItemInfo& item);

// The used bytes of a text-like value (text, binary, hidden text, comma list) in the device
// settings block: at most the stored area's room and the definition's room (`definitionSize` - 4).
// An absent setting, or a stored area of under 4 bytes, reads as empty.
QByteArray StoredTextBytes(const std::uint8_t* envs, std::uint8_t type, std::uint8_t instance,
                           int definitionSize);

// The text as UTF-8, cut at a character boundary to at most `room` bytes.
QByteArray Utf8Within(const QString& text, int room);

}  // namespace mxbeacon

namespace mxbeacon {

// The values of the row's direct children joined by one space: a child with children gives its
// own summary, a check box "1" or "0", an integer edit its number, any other row its value text.
QString BuildItemSummary(const CPropTreeItem* row);

}  // namespace mxbeacon
