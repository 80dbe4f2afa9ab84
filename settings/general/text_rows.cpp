/*
 * Builds the rows for flag, text, binary, hidden-text and comma-list settings from the device
 * settings block and the definition, and writes a committed row back to the block. Each text-like
 * Add function first checks that the definition has room for a value. Without it, the setting
 * becomes a disabled ValuelessRow, which is also recorded in the page's valueless list when the
 * page keeps one. Rows carry the definition's type and instance. The field maximum holds the room
 * in bytes, or the field count on a list header; rowNumber holds the bit or edit index. Text is
 * cut at a UTF-8 character boundary to the room before it is written, and the row then shows the
 * cut text.
 */
#include "settings/general/text_rows.h"

#include <QStringList>
#include <algorithm>

#include "settings/general/option_text.h"
#include "settings/general/row_common.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/setting_text.h"

namespace mxbeacon {
namespace {

constexpr int kFlagBits = 16;
constexpr std::uint8_t kHiddenHide = 0x01;
constexpr std::uint8_t kHiddenRetype = 0x02;
// The count allows at most 63 list fields.
constexpr std::uint8_t kListCountMask = 0x3F;

// The definition has room for a used length and a flag byte.
bool HasTextRoom(const APPItemInfo& item) {
    // The room for text is valueLength - 4: a length of 36 leaves 32 bytes.
    return item.valueLength >= 4 && item.valueLength <= APPITEM_AREA_SIZE;
}

CPropTreeItem* AddValuelessRow(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent) {
    auto* row = new ValuelessRow;
    TakeSetting(row, item);
    row->flags |= PIF_DISABLED;
    // The row is added to the page's list only when the page passes one.
    if (page.valueless != nullptr) page.valueless->push_back(row);
    return page.tree->AddItem(row, parent);
}

CPropTreeItem* AddHeader(GeneralRowsTarget& page, const APPItemInfo& item, CPropTreeItem* parent) {
    auto* header = new CPropTreeItem;
    TakeSetting(header, item);
    return page.tree->AddItem(header, parent);
}

QString StoredText(GeneralRowsTarget& page, const APPItemInfo& item) {
    // The used bytes are read as UTF-8 text.
    const QByteArray bytes = StoredTextBytes(page.envs, item.type, item.instance, item.valueLength);
    return Utf8BytesToString(static_cast<std::size_t>(bytes.size()),
                             reinterpret_cast<const std::uint8_t*>(bytes.constData()));
}

// The fields of a flag option text: a ',' at the very end opens no further field.
QStringList FlagFields(const QString& option) {
    // Without this check, an empty option would split into one empty field. Example: "a,b," gives
    // two fields, and "a,,b" gives three with an empty middle one.
    if (option.isEmpty()) return {};
    QStringList fields = option.split(u',');
    if (option.endsWith(u',')) fields.removeLast();
    return fields;
}

// The text the row shows; null for a fixed combo without a selection (nothing to write).
const QString* CommittedText(CPropTreeItem* row) {
    if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row)) return &edit->valueText;
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(row);
    // A free-text combo always commits its text, even an empty one.
    if (combo == nullptr || (combo->freeText == 0 && combo->Selection() < 0)) return nullptr;
    return &combo->valueText;
}

void ShowText(CPropTreeItem* row, const QString& text) {
    if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(row)) {
        edit->valueText = text;
        edit->ShowValue();
    } else if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(row); combo && combo->freeText) {
        combo->SetValueText(text);
    }
}

// Writes the row's text, cut to the room (row->maximum bytes) and shown as cut.
bool WriteTextWithin(GeneralRowsTarget& page, CPropTreeItem* row) {
    const QString* text = CommittedText(row);
    if (text == nullptr) return false;
    // Example: with room 4, "abcé" needs five bytes, so the "é" is dropped and the row shows
    // "abc".
    const QByteArray bytes = Utf8Within(*text, row->maximum);
    const QString cut = QString::fromUtf8(bytes);
    if (cut != *text) ShowText(row, cut);
    // The bytes are passed without a length; QByteArray keeps a zero byte after its data.
    SetAPPAscii(page.envs, row->type, row->instance, bytes.constData());
    return true;
}

int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// A pair of digits read in base 16 as far as it has digits ("1z" is 1, "z1" is 0).
std::uint8_t HexPair(QChar high, QChar low) {
    const int h = HexDigit(high);
    if (h < 0) return 0;
    const int l = HexDigit(low);
    return static_cast<std::uint8_t>(l < 0 ? h : h * 16 + l);
}

CPropTreeItemEdit* AddTextEdit(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent, const QString& text, int room) {
    auto* edit = new CPropTreeItemEdit;
    TakeSetting(edit, item);
    // Both start as the room; list edits later narrow the text limit to what the other fields
    // leave.
    edit->textLimit = room;
    edit->maximum = room;
    edit->valueText = text;
    return static_cast<CPropTreeItemEdit*>(page.tree->AddItem(edit, parent));
}

}  // namespace

CPropTreeItem* AddAPPBoolItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent) {
    // Example: option "Enable,Mode:Off|On" with value 2 gives an unchecked "Enable" and a "Mode"
    // combo on "On", since bit 0 is clear and bit 1 is set.
    const unsigned value = GetAPPBool(page.envs, item.type, item.instance);
    CPropTreeItem* header = AddHeader(page, item, parent);
    const QStringList fields = FlagFields(SettingText(item.option, item.optionLength));
    for (int i = 0; i < fields.size(); ++i) {
        const bool set = i < kFlagBits && (value >> i & 1u) != 0;
        const QString& field = fields[i];
        const qsizetype colon = field.indexOf(u':');
        CPropTreeItem* row;
        if (colon >= 0) {
            const QString rest = field.mid(colon + 1);
            const qsizetype bar = rest.indexOf(u'|');
            auto* combo = new CPropTreeItemCombo;
            combo->label = field.left(colon);
            combo->comboKind = 1;
            row = combo;
            row->type = item.type;
            row->instance = item.instance;
            page.tree->AddItem(combo, header);
            // Without '|' the first entry is empty: "Mode:On" offers "" for a clear bit and "On"
            // for a set one.
            combo->CreateList(bar < 0 ? QStringList{QString(), rest}
                                      : QStringList{rest.left(bar), rest.mid(bar + 1)},
                              false);
            combo->SetValue(set ? 1 : 0);
        } else {
            row = new CPropTreeItem;
            row->label = field;
            row->type = item.type;
            row->instance = item.instance;
            row->flags |= PIF_CHECKBOX;
            row->SetChecked(set);
            page.tree->AddItem(row, header);
        }
        // The field's position is its bit, which WriteAPPBool reads back.
        row->rowNumber = i;
    }
    return header;
}

void WriteAPPBool(GeneralRowsTarget& page, CPropTreeItem* row) {
    // Only rows numbered 0 to 15 stand for a bit.
    if (row == nullptr || row->rowNumber < 0 || row->rowNumber >= kFlagBits) return;
    int value;
    if (auto* combo = dynamic_cast<CPropTreeItemCombo*>(row)) {
        // A combo without a selection writes nothing; entry 0 clears the bit and entry 1 sets it.
        if (combo->Selection() < 0) return;
        value = combo->Selection() != 0 ? 1 : 0;
    } else {
        value = row->IsChecked() ? 1 : 0;
    }
    // Only the one bit at rowNumber is passed to SetAPPBool.
    SetAPPBool(page.envs, row->type, row->instance, static_cast<std::uint8_t>(value),
               row->rowNumber);
}

CPropTreeItem* AddAPPAsciiItem(GeneralRowsTarget& page, const APPItemInfo& item,
                               CPropTreeItem* parent) {
    if (!HasTextRoom(item)) return AddValuelessRow(page, item, parent);
    const int room = item.valueLength - 4;
    const QString text = StoredText(page, item);
    const QString option = SettingText(item.option, item.optionLength);
    // Without an option text the value is a plain edit.
    if (option.isEmpty()) return AddTextEdit(page, item, parent, text, room);

    const OptionList list = ParseOptionText(option, false);
    auto* combo = new CPropTreeItemCombo;
    TakeSetting(combo, item);
    combo->optionText = option;
    combo->comboKind = list.freeList ? 2 : 1;
    // This is the room WriteTextWithin cuts to.
    combo->maximum = room;
    page.tree->AddItem(combo, parent);
    QStringList entries;
    for (const OptionEntry& entry : list.entries) entries << entry.text;
    combo->CreateList(entries, list.freeList);
    // A negative match means no entry has the stored text.
    const int match = FindLastTextEntry(list, text);
    // A free list shows the stored text as it is. A fixed list selects the matching entry; a
    // stored text that matches no entry leaves no selection and marks the row invalid.
    if (list.freeList) {
        combo->SetValueText(text);
    } else if (match >= 0) {
        combo->SetValue(match);
    } else {
        combo->invalid = 1;
    }
    return combo;
}

void WriteAPPAscii(GeneralRowsTarget& page, CPropTreeItem* row) {
    if (row == nullptr || !WriteTextWithin(page, row)) return;
    // WriteTextWithin returned true, so CommittedText is not null here; an empty text keeps the
    // row's invalid mark.
    if (!CommittedText(row)->isEmpty()) row->invalid = 0;
}

CPropTreeItem* AddAPPBinaryItem(GeneralRowsTarget& page, const APPItemInfo& item,
                                CPropTreeItem* parent) {
    if (!HasTextRoom(item)) return AddValuelessRow(page, item, parent);
    const QByteArray bytes = StoredTextBytes(page.envs, item.type, item.instance, item.valueLength);
    // The limit allows two hex digits per byte of room: valueLength 12 leaves 8 bytes and a limit
    // of 16 digits.
    CPropTreeItemEdit* edit = AddTextEdit(page, item, parent, QString::fromLatin1(bytes.toHex()),
                                          2 * item.valueLength - 8);
    edit->editKind = kEditHex;
    return edit;
}

void WriteAPPBinary(GeneralRowsTarget& page, CPropTreeItem* row) {
    auto* edit = dynamic_cast<CPropTreeItemEdit*>(row);
    if (edit == nullptr) return;
    QString text = edit->valueText;
    // An odd number of digits gets a leading zero: "abc" becomes "0abc" and writes 0x0A, 0xBC.
    if (text.size() % 2 != 0) text.prepend(u'0');
    QByteArray data;
    // Digit pairs beyond the byte room are dropped, and a pair with a bad first digit writes 0.
    const qsizetype room = std::max(0, edit->maximum / 2);
    for (qsizetype i = 0; i + 1 < text.size() && data.size() < room; i += 2) {
        data.append(static_cast<char>(HexPair(text[i], text[i + 1])));
    }
    // The length is passed with the bytes, so zero bytes in the data are kept.
    SetAPPBinary(page.envs, row->type, row->instance, data.constData(),
                 static_cast<int>(data.size()));
}

CPropTreeItem* AddAPPHiddenItem(GeneralRowsTarget& page, const APPItemInfo& item,
                                CPropTreeItem* parent) {
    if (!HasTextRoom(item)) return AddValuelessRow(page, item, parent);
    CPropTreeItem* header = AddHeader(page, item, parent);
    // The flag byte sits at V - 3 of the definition's value.
    header->flagByte = item.value[item.valueLength - 3];
    const QString text = StoredText(page, item);
    // A retype flag asks for a second edit; both start with the stored text and are numbered 1 and
    // 2.
    const int edits = (header->flagByte & kHiddenRetype) != 0 ? 2 : 1;
    for (int i = 0; i < edits; ++i) {
        CPropTreeItemEdit* edit = AddTextEdit(page, item, header, text, item.valueLength - 4);
        edit->rowNumber = i + 1;
        if ((header->flagByte & kHiddenHide) != 0) {
            edit->label = QStringLiteral("Hide");
            edit->flags |= PIF_CHECKBOX | PIF_CHECKED;
            edit->passwordMask = 1;
        } else {
            edit->label.clear();
        }
    }
    return header;
}

void WriteAPPHidden(GeneralRowsTarget& page, CPropTreeItem* row) {
    // Each edit writes its own text to the same setting, so the block keeps whichever was
    // committed last.
    if (dynamic_cast<CPropTreeItemEdit*>(row) != nullptr) WriteTextWithin(page, row);
}

CPropTreeItem* AddAPPListItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent) {
    if (!HasTextRoom(item)) return AddValuelessRow(page, item, parent);
    const int room = item.valueLength - 4;
    // The count comes from the same flag position the hidden text uses, masked to its low six
    // bits.
    const int count = item.value[item.valueLength - 3] & kListCountMask;
    CPropTreeItem* header = AddHeader(page, item, parent);
    // WriteAPPList reads back at most this many edits.
    header->maximum = count;
    const QString option = SettingText(item.option, item.optionLength);
    const QString text = StoredText(page, item);
    for (int i = 0; i < count; ++i) {
        // Each edit shows field i of the stored text and is named by the option's field i, or by
        // its index when there is no option.
        const QString field = ExtractField(text, u",", i);
        CPropTreeItemEdit* edit = AddTextEdit(page, item, header, field, room);
        edit->label = option.isEmpty() ? QString::number(i) : ExtractField(option, u",", i);
        // The limit is what the other fields and their commas leave of the room: room 20 with
        // "ab,cde" gives field 0 a limit of 16.
        edit->textLimit = room - static_cast<int>(text.size() - field.size());
        edit->rowNumber = i + 1;
    }
    return header;
}

void WriteAPPList(GeneralRowsTarget& page, CPropTreeItem* row) {
    if (dynamic_cast<CPropTreeItemEdit*>(row) == nullptr || row->parent == nullptr) return;
    CPropTreeItem* header = row->parent;
    std::vector<CPropTreeItemEdit*> fields;
    // Only the first header->maximum edits take part, in child order.
    for (CPropTreeItem* c = header->child;
         c != nullptr && static_cast<int>(fields.size()) < header->maximum; c = c->sibling) {
        if (auto* edit = dynamic_cast<CPropTreeItemEdit*>(c)) fields.push_back(edit);
    }
    if (fields.empty()) return;
    QStringList texts;
    for (const CPropTreeItemEdit* edit : fields) texts << edit->valueText;
    QString joined = texts.join(u',');
    // Limits count characters but the room is in bytes: when the joined text had to be cut, the
    // fields show what the block keeps.
    const QByteArray bytes = Utf8Within(joined, fields.front()->maximum);
    // The room is shared by every edit of the list. When the joined text was cut, each field takes
    // its part of the kept text, split again at the commas.
    if (const QString kept = QString::fromUtf8(bytes); kept != joined) {
        joined = kept;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            fields[i]->valueText = ExtractField(kept, u",", static_cast<int>(i));
            fields[i]->ShowValue();
        }
    }
    for (CPropTreeItemEdit* edit : fields) {
        // Each field's limit is the room left once the others are counted: room 10 with "abc" and
        // "de", joined as "abc,de", gives limits 7 and 6.
        edit->textLimit = edit->maximum + static_cast<int>(edit->valueText.size() - joined.size());
        if (edit->textLimit <= 0) {
            edit->flags |= PIF_DISABLED;
        } else {
            edit->flags &= ~PIF_DISABLED;
        }
    }
    // The write uses the header's type and instance, which every edit shares.
    SetAPPAscii(page.envs, header->type, header->instance, bytes.constData());
}

}  // namespace mxbeacon
