/*
 * Shows IPv4, IPv6 and MAC settings as text edits and writes edited text back. Each Add function
 * reads the stored bytes and formats them as text. Each Write function parses the edit's text,
 * sets the row's invalid mark by the outcome and stores the bytes only when parsing succeeded.
 * IPv4 and MAC texts go through ParseFields with a per-field byte reader, while IPv6 text goes
 * through the shared IPv6 text parser.
 */
#include "settings/general/address_rows.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "settings/general/row_common.h"
#include "settings/ipv6_text.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/setting_text.h"

namespace mxbeacon {
namespace {

// Common to all three address rows: a text edit holding the formatted address, added under the
// parent and returned so a caller can adjust it further, as the IPv6 row does with its length
// limit.
CPropTreeItemEdit* AddAddressEdit(GeneralRowsTarget& page, const APPItemInfo& item,
                                  CPropTreeItem* parent, const QString& text) {
    auto* edit = new CPropTreeItemEdit;
    TakeSetting(edit, item);
    edit->valueText = text;
    page.tree->AddItem(edit, parent);
    return edit;
}

// One field as a byte, read as the C conversions read it (leading blanks, a sign, digits up to
// the first other character, 0 without digits; hexadecimal also after "0x"); nullopt when the
// number does not fit a byte.
std::optional<std::uint8_t> DecimalByte(const QString& field) {
    const int n = ReadLeadingInt(field);
    if (n < 0 || n > 255) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

// Reads one MAC field as hexadecimal, in the manner DecimalByte reads decimal: blanks, a sign, an
// optional "0x", then hex digits up to the first other character. Reading stops the moment the
// value passes 255, so "1ff" is refused (0x1f, then 511), "ff" gives 255 and an empty field gives
// 0.
std::optional<std::uint8_t> HexByte(const QString& field) {
    qsizetype i = 0;
    while (i < field.size() && (field[i] == u' ' || (field[i] >= u'\t' && field[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+')) negative = field[i++] == u'-';
    // The prefix is skipped only when a hex digit follows it; "0xg" keeps the "0" as the number
    // and stops at the "x", giving 0.
    if (i + 2 < field.size() + 1 && field.mid(i, 2).compare(u"0x", Qt::CaseInsensitive) == 0 &&
        i + 2 < field.size() && isxdigit(field[i + 2].toLatin1())) {
        i += 2;
    }
    long value = 0;
    // Only ASCII hex digits count; any other character ends the number.
    for (; i < field.size() && field[i].unicode() < 0x80 && isxdigit(field[i].toLatin1()); ++i) {
        value = value * 16 + QString(field[i]).toInt(nullptr, 16);
        if (value > 255) return std::nullopt;
    }
    // A minus sign is accepted only with a zero value, so "-0" reads 0 and "-1" is refused.
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The address's bytes from the text split at `separator`, or nullopt when a field is refused.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseFields(
    const QString& text, QChar separator, std::optional<std::uint8_t> (*byte)(const QString&)) {
    std::array<std::uint8_t, N> bytes{};
    const QStringList fields = text.split(separator);
    // Only the first N fields are read; "1.2.3.4.5" stores 1.2.3.4.
    for (std::size_t i = 0; i < N && i < static_cast<std::size_t>(fields.size()); ++i) {
        const std::optional<std::uint8_t> b = byte(fields[static_cast<qsizetype>(i)]);
        if (!b) return std::nullopt;
        bytes[i] = *b;
    }
    return bytes;
}

}  // namespace

CPropTreeItem* AddAPPIPv4Item(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent) {
    // The stored 32-bit value is split in memory order, and WriteAPPIPv4 copies the parsed bytes
    // back the same way, so the first dotted number is always the first byte in memory.
    std::uint32_t stored = 0;
    GetAPPIPv4(page.envs, item.type, item.instance, &stored);
    std::uint8_t b[4];
    std::memcpy(b, &stored, 4);
    return AddAddressEdit(page, item, parent,
                          QString::asprintf("%d.%d.%d.%d", b[0], b[1], b[2], b[3]));
}

CPropTreeItem* AddAPPIPv6Item(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent) {
    std::uint8_t b[16] = {};
    GetAPPIPv6(page.envs, item.type, item.instance, b);
    CPropTreeItemEdit* edit = AddAddressEdit(page, item, parent, FormatIPv6Text(b));
    // 39 characters is the length of a full IPv6 address: eight groups of four hex digits with
    // seven colons.
    edit->textLimit = 39;
    return edit;
}

CPropTreeItem* AddAPPMACItem(GeneralRowsTarget& page, const APPItemInfo& item,
                             CPropTreeItem* parent) {
    std::uint8_t b[6] = {};
    GetAPPMAC(page.envs, item.type, item.instance, b);
    return AddAddressEdit(
        page, item, parent,
        QString::asprintf("%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]));
}

void WriteAPPIPv4(GeneralRowsTarget& page, CPropTreeItem* row) {
    auto* edit = dynamic_cast<CPropTreeItemEdit*>(row);
    // Rows that are not text edits are left untouched, their invalid mark included.
    if (edit == nullptr) return;
    const auto bytes = ParseFields<4>(edit->valueText, u'.', DecimalByte);
    // A refused text marks the row and keeps the stored address as it was; ValidateAPPItems later
    // refuses the save on this mark.
    row->invalid = bytes ? 0 : 1;
    if (!bytes) return;
    std::uint32_t value;
    std::memcpy(&value, bytes->data(), 4);
    SetAPPIPv4(page.envs, row->type, row->instance, &value);
}

void WriteAPPIPv6(GeneralRowsTarget& page, CPropTreeItem* row) {
    auto* edit = dynamic_cast<CPropTreeItemEdit*>(row);
    if (edit == nullptr) return;
    std::uint8_t bytes[16] = {};
    const bool parsed = ParseIPv6Text(edit->valueText, bytes);
    row->invalid = parsed ? 0 : 1;
    if (parsed) SetAPPIPv6(page.envs, row->type, row->instance, bytes);
}

void WriteAPPMAC(GeneralRowsTarget& page, CPropTreeItem* row) {
    auto* edit = dynamic_cast<CPropTreeItemEdit*>(row);
    if (edit == nullptr) return;
    // MAC fields are split at colons and read as hexadecimal, so "0:1:2:3:4:5" is accepted as well
    // as two-digit fields.
    const auto bytes = ParseFields<6>(edit->valueText, u':', HexByte);
    row->invalid = bytes ? 0 : 1;
    if (!bytes) return;
    SetAPPMAC(page.envs, row->type, row->instance, bytes->data());
}

}  // namespace mxbeacon
