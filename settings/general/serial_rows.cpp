/*
 * Builds the serial-port setting's rows from the device settings block and writes each edited
 * combo back. AddAPPUartItem reads two words with GetAPPUART: the baud rate in the first and the
 * packed line word in the second. It unpacks the line word and hangs six combos under a header.
 * Every combo carries the definition's type and instance, plus a row number that WriteAPPUart
 * switches on to pick the setter. The type combo also keeps the port's capability bits and the
 * current type code, so a type change can rebuild its sibling's flow-control list and reset flow
 * control to "NONE" in the row and in the block.
 */
#include "settings/general/serial_rows.h"

#include <array>

#include "settings/general/row_common.h"
#include "settings/proptree/prop_tree_item_combo.h"

namespace mxbeacon {
namespace {

const QStringList kTypeNames = {"TTL", "RS-232", "RS-422", "RS-485"};
const QStringList kFlowNames = {"NONE", "RTS/CTS", "XON/XOFF", "DTR/DSR"};

struct LineWord {
    int stop, dataBits, parity, type, flow, typeMask, capabilities;
};

// Bits 0-1 hold stop, 2-4 data bits, 5-7 parity, 10-12 type, 13-15 flow, 16-19 the offered types
// and 20-22 the capabilities. Example: 0x3040C gives stop 0, data bits 3, parity 0, type 1
// (RS-232), flow 0 and type mask 3 (TTL and RS-232).
LineWord Unpack(std::uint32_t line) {
    return {static_cast<int>(line & 3u),       static_cast<int>(line >> 2 & 7u),
            static_cast<int>(line >> 5 & 7u),  static_cast<int>(line >> 10 & 7u),
            static_cast<int>(line >> 13 & 7u), static_cast<int>(line >> 16 & 0xFu),
            static_cast<int>(line >> 20 & 7u)};
}

// The row number tells WriteAPPUart which field the combo stands for, and the type and instance
// send its write to the same setting. A free-text combo gets kind 2, a fixed list kind 1.
CPropTreeItemCombo* AddCombo(GeneralRowsTarget& page, const APPItemInfo& item,
                             CPropTreeItem* header, const char* label, const QStringList& entries,
                             bool freeText, int rowNumber) {
    auto* combo = new CPropTreeItemCombo;
    combo->label = QString::fromLatin1(label);
    combo->type = item.type;
    combo->instance = item.instance;
    combo->rowNumber = rowNumber;
    combo->comboKind = freeText ? 2 : 1;
    page.tree->AddItem(combo, header);
    combo->CreateList(entries, freeText);
    return combo;
}

// Selects the entry with that text; without one, nothing is selected.
bool SelectText(CPropTreeItemCombo* combo, const QString& text) {
    const int index = static_cast<int>(combo->Entries().indexOf(text));
    combo->SetValue(index);
    return index >= 0;
}

// The code a combo's text names in `names`, else its selection index (-1: none).
int CodeOf(const CPropTreeItemCombo* combo, const QStringList& names) {
    // Names are looked up in the full list, so the code stays right when the combo offers only
    // some entries. With only "RS-232" and "RS-485" offered, "RS-485" gives 3 although it is the
    // combo's second entry. The fallback is a position in the combo's own list.
    const int code = static_cast<int>(names.indexOf(combo->valueText));
    return code >= 0 ? code : combo->Selection();
}

}  // namespace

QStringList BuildFlowControlList(int capabilities, int typeCode) {
    // Entries follow the flow codes' order, but a missing entry shifts the later ones, so a list
    // position is not a code and the writers go by name. Example: capabilities 5 with type 1 give
    // NONE, RTS/CTS, XON/XOFF; type 2 gives NONE, XON/XOFF; type 3 gives only NONE.
    QStringList list{kFlowNames[0]};
    if (typeCode == 0 || typeCode == 1) {
        if ((capabilities & 1) != 0) list << kFlowNames[1];
        if ((capabilities & 4) != 0) list << kFlowNames[2];
        if ((capabilities & 2) != 0) list << kFlowNames[3];
    } else if (typeCode == 2 && (capabilities & 4) != 0) {
        list << kFlowNames[2];
    }
    return list;
}

CPropTreeItem* AddAPPUartItem(GeneralRowsTarget& page, const APPItemInfo& item,
                              CPropTreeItem* parent) {
    std::uint32_t words[2] = {0, 0};
    GetAPPUART(page.envs, item.type, item.instance, words);
    const LineWord line = Unpack(words[1]);

    auto* header = new CPropTreeItem;
    TakeSetting(header, item);
    header->summary = 1;
    page.tree->AddItem(header, parent);

    // Only the types whose mask bit is set are offered: a mask of 0b1010 offers RS-232 and RS-485.
    QStringList types;
    for (int i = 0; i < kTypeNames.size(); ++i) {
        if ((line.typeMask >> i & 1) != 0) types << kTypeNames[i];
    }
    CPropTreeItemCombo* type = AddCombo(page, item, header, "Serial Type", types, false, kUartType);
    // Both values are kept on the type combo for WriteAPPUart: the capabilities rebuild the flow
    // list, and the current code lets a re-chosen type write nothing.
    type->capability = static_cast<std::uint8_t>(line.capabilities);
    type->currentCode = line.type;
    // A stored type code of 4 to 7, or one the mask does not offer, leaves the combo without a
    // selection and marked invalid.
    if (line.type >= kTypeNames.size() || !SelectText(type, kTypeNames[line.type]))
        type->invalid = 1;

    CPropTreeItemCombo* baud =
        AddCombo(page, item, header, "Baudrate",
                 {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"},
                 true, kUartBaudrate);
    baud->editKind = 1;
    // The first word is shown as a signed number in the free-text combo, so a rate outside the
    // list still shows.
    baud->SetValueText(QString::number(static_cast<std::int32_t>(words[0])));

    // The parity list is in code order, so the stored code is used directly as the entry index.
    AddCombo(page, item, header, "Parity", {"NONE", "EVEN", "ODD", "MARK", "SPACE"}, false,
             kUartParity)
        ->SetValue(line.parity);
    // Data bits are stored as 2 for seven and 3 for eight, so a stored 3 selects "8".
    AddCombo(page, item, header, "Data Bits", {"7", "8"}, false, kUartDataBits)
        ->SetValue(line.dataBits - 2);
    // Stop codes 0 and 2 select "1" and "2"; codes 1 and 3 select nothing.
    AddCombo(page, item, header, "Stop Bits", {"1", "2"}, false, kUartStopBits)
        ->SetValue(line.stop == 0   ? 0
                   : line.stop == 2 ? 1
                                    : -1);

    CPropTreeItemCombo* flow =
        AddCombo(page, item, header, "Flow Control",
                 BuildFlowControlList(line.capabilities, line.type), false, kUartFlowControl);
    // Flow control that is not offered for the type is marked invalid. For example, RS-485 with a
    // stored flow of 1 gets only "NONE" in its list.
    if (line.flow >= kFlowNames.size() || !SelectText(flow, kFlowNames[line.flow]))
        flow->invalid = 1;

    // This must follow the last combo, since the summary is read from the header's direct
    // children.
    header->summaryText = BuildItemSummary(header);
    return header;
}

bool WriteAPPUart(GeneralRowsTarget& page, CPropTreeItem* row) {
    // The header and any row that is not a combo write nothing.
    auto* combo = dynamic_cast<CPropTreeItemCombo*>(row);
    if (combo == nullptr) return false;
    std::uint8_t* envs = page.envs;
    const std::uint8_t t = row->type, i = row->instance;
    // A free-text combo always has something to write; a fixed list has something only when an
    // entry is selected.
    const bool chosen = combo->freeText != 0 || combo->Selection() >= 0;
    switch (row->rowNumber) {
        case kUartType: {
            const int code = CodeOf(combo, kTypeNames);
            // Choosing the stored type again returns here, so the flow control already set is not
            // reset.
            if (code < 0 || code == row->currentCode) return false;
            if (!combo->valueText.isEmpty()) row->invalid = 0;
            row->currentCode = code;
            SetAPPUartType(envs, t, i, static_cast<std::uint8_t>(code));
            // The old flow may not be offered for the new type. The loop walks the later siblings
            // to the flow-control combo, rebuilds its list from the saved capabilities, and sets
            // both the row and the block back to "NONE".
            for (CPropTreeItem* s = row->sibling; s != nullptr; s = s->sibling) {
                auto* flow = dynamic_cast<CPropTreeItemCombo*>(s);
                if (flow == nullptr || s->label != QLatin1String("Flow Control")) continue;
                flow->ReloadList(BuildFlowControlList(row->capability, code));
                flow->SetValue(0);
                flow->invalid = 0;  // "NONE" is offered for every type
                SetAPPUartFlowCtrl(envs, t, i, 0);
                break;
            }
            return true;
        }
        case kUartBaudrate:
            // The free text is written whatever it holds, and the write always counts as done.
            SetAPPUartBaudrate(envs, t, i, ReadLeadingInt(combo->valueText));
            return true;
        case kUartParity:
            if (!chosen) return false;
            // The parity list is in code order, so the selected position is the code.
            SetAPPUartParity(envs, t, i, static_cast<std::uint8_t>(combo->Selection()));
            return true;
        case kUartDataBits:
            if (!chosen) return false;
            // This adds back the 2 taken off when the row was built.
            SetAPPUartDataBit(envs, t, i, static_cast<std::uint8_t>(combo->Selection() + 2));
            return true;
        case kUartStopBits: {
            // The text is mapped back to the stored stop codes 0 and 2.
            const int code = combo->valueText == QLatin1String("1")   ? 0
                             : combo->valueText == QLatin1String("2") ? 2
                                                                      : combo->Selection();
            if (code < 0) return false;
            SetAPPUartStopBit(envs, t, i, static_cast<std::uint8_t>(code));
            return true;
        }
        case kUartFlowControl: {
            // The code is found by name, since the flow list may skip codes.
            const int code = CodeOf(combo, kFlowNames);
            if (code < 0) return false;
            SetAPPUartFlowCtrl(envs, t, i, static_cast<std::uint8_t>(code));
            if (!combo->valueText.isEmpty()) row->invalid = 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace mxbeacon
