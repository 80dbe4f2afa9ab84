/*
 * Fills the gateway General page's port list. InsertPortListColumns adds the headings in a fixed
 * order, and FillPortList writes each port's texts into the same order. The texts come from
 * port_texts, so the list and the dialog show the same formatting.
 */
#include "settings/gateway/port_list.h"

#include "platform/ui/resources.h"
#include "settings/gateway/port_texts.h"

namespace mxbeacon {

void InsertPortListColumns(platform::ListCtrl* list) {
    if (list == nullptr) return;
    struct Column {
        int stringId;  // 0: "TTY", the same in every language
        int width;
    };
    static constexpr Column kColumns[] = {{0, 35},   {159, 120}, {160, 60}, {161, 65},
                                          {162, 50}, {163, 55},  {105, 70}};
    int index = 0;
    for (const Column& c : kColumns) {
        const QString heading =
            c.stringId == 0
                ? QStringLiteral("TTY")
                : platform::Resources::Instance().LoadString(c.stringId).value_or(QString());
        list->InsertColumn(index++, heading, c.width, Qt::AlignHCenter);
    }
}

void FillPortList(platform::ListCtrl* list, const TTYPortRecord* ports, int count) {
    if (list == nullptr) return;
    list->DeleteAllItems();
    for (int i = 0; ports != nullptr && i < count; ++i) {
        const TTYPortRecord& port = ports[i];
        // Column 0 holds the port number counted from 1.
        const int row = list->InsertItem(i, QString::number(i + 1));
        // These six texts fill columns 1 to 6 in the order of kColumns, so the two lists must
        // change together.
        const QString cells[] = {FormatSerialLine(port),  FormatPortNumber(port),
                                 FormatPortTimeout(port), FormatTelnetFlag(port),
                                 FormatMessageFlag(port), PortDescription(port)};
        int column = 1;
        for (const QString& text : cells) list->SetItemText(row, column++, text);
    }
}

}  // namespace mxbeacon
