#pragma once
// The General page's rows for flags (0x91), texts (0x92), binary data (0x93), hidden texts (0x9B)
// and comma lists (0xFB). Text-like values keep their used length in the last two bytes of the
// value area and at most V - 4 bytes of text; hidden texts and comma lists keep a flag byte at
// V - 3 of the definition. A definition of a text-like type with V < 4 has no room for a value:
// its row shows the label alone, has no editor, writes nothing and never blocks Save.

#include "settings/general/numeric_rows.h"

namespace mxbeacon {

// The row of a definition too small for its value.
class ValuelessRow : public CPropTreeItem {};

// A header with one row per option field: a check box for a plain field, a two-entry combo for
// "label:first|second". Field i stands for bit i; fields from the seventeenth on show a clear bit
// and write nothing.
CPropTreeItem* AddAPPBoolItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent);
void WriteAPPBool(GeneralRowsTarget& page, CPropTreeItem* row);

// An edit, or a fixed or free combo of the option fields; the written text is cut at a character
// boundary to the room and shown as cut.
CPropTreeItem* AddAPPAsciiItem(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent);
void WriteAPPAscii(GeneralRowsTarget& page, CPropTreeItem* row);

// A hexadecimal edit of the used bytes.
CPropTreeItem* AddAPPBinaryItem(GeneralRowsTarget& page, const APPItemInfo& item,
                                CPropTreeItem* parent);
void WriteAPPBinary(GeneralRowsTarget& page, CPropTreeItem* row);

// A header with one edit, or two when the flag byte asks for a retype; with the hide bit the edits
// are labelled "Hide", carry a checked box and mask their text.
CPropTreeItem* AddAPPHiddenItem(GeneralRowsTarget& page, const APPItemInfo& item,
                                CPropTreeItem* parent);
void WriteAPPHidden(GeneralRowsTarget& page, CPropTreeItem* row);

// A header with one edit per field (the flag byte's low six bits give the count); every edit's
// limit is the room the other fields leave, and a field without room is disabled.
CPropTreeItem* AddAPPListItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent);
void WriteAPPList(GeneralRowsTarget& page, CPropTreeItem* row);

}  // namespace mxbeacon
