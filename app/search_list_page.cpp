/*
 * Runs the device list shared by the search pages. The list's columns come from a layout text of
 * "key:width" tokens, and each column kind is kept as a bit in m_nColumnFlags. Columns are found
 * again by their header text, so cell texts, saving and toggling all depend on ColumnHeading
 * giving the same text as when the column was made. The header's context menu sends back a
 * WM_COMMAND, which flips a flag, changes the columns and has the page refill its rows.
 */
#include "app/search_list_page.h"

#include <QHeaderView>
#include <algorithm>

#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/page_background.h"
#include "shared/controls/text_convert.h"

namespace mxbeacon {

using namespace platform;

namespace {

// One entry per column kind, tying its flag to its layout key, its width when switched on and its
// menu item.
struct ColumnKind {
    int flag;
    const char* key;  // the name in layout texts, always English
    int widthOn;      // when the user switches it on
    int menuId;
};
constexpr ColumnKind kColumns[] = {
    {COLUMN_MAC, "MAC", 110, CSearchListPage::kMenuMac},
    {COLUMN_IP, "IP", 120, CSearchListPage::kMenuIP},
    {COLUMN_PRODUCT, "Product", 80, CSearchListPage::kMenuProduct},
    {COLUMN_COMMENT, "Comment", 120, CSearchListPage::kMenuComment},
};

const ColumnKind* KindByKey(const QString& key) {
    for (const ColumnKind& kind : kColumns) {
        if (key == QLatin1String(kind.key)) return &kind;
    }
    return nullptr;
}

// Matches against the heading in the current language, not the English key.
const ColumnKind* KindByHeading(const QString& heading) {
    for (const ColumnKind& kind : kColumns) {
        if (heading == ColumnHeading(kind.flag)) return &kind;
    }
    return nullptr;
}

// The text a record shows in the column with this header text; empty for an unknown column.
QString CellText(const _NETWORK& record, const QString& heading) {
    const ColumnKind* kind = KindByHeading(heading);
    // An unknown heading maps to 0 and falls to the empty default.
    switch (kind ? kind->flag : 0) {
        case COLUMN_MAC:
            return Utf8ToString(sizeof record.eui, record.eui);
        case COLUMN_IP:
            return Utf8ToString(sizeof record.ip, record.ip);
        case COLUMN_PRODUCT:
            // Product and comment texts are read up to a fixed byte count rather than the whole
            // field size.
            return Utf8ToString(16, record.device);
        case COLUMN_COMMENT:
            return Utf8ToString(33, record.comment);
        default:
            return QString();
    }
}

}  // namespace

QString ColumnHeading(int flag) {
    switch (flag) {
        case COLUMN_MAC:
            return QStringLiteral("MAC");
        case COLUMN_IP:
            return QStringLiteral("IP");
        case COLUMN_PRODUCT:
            // Product and Comment come from the resource strings, with English as the fallback;
            // MAC and IP are never translated.
            return Resources::Instance().LoadString(106).value_or(QStringLiteral("Product"));
        case COLUMN_COMMENT:
            return Resources::Instance().LoadString(105).value_or(QStringLiteral("Comment"));
        default:
            return QString();
    }
}

bool CSearchListPage::PreTranslateMessage(const Msg& msg) {
    // The page's own key filter runs first; the base class sees only the messages it lets through.
    return FilterDialogKeys(msg) || Dialog::PreTranslateMessage(msg);
}

void CSearchListPage::CreateList(bool border) {
    m_list = new CMyListCtrl(this);
    m_list->CreateChild(this, QRect(), kList);
    m_list->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
    m_list->setAccessibleName(
        Resources::Instance().LoadString(104).value_or(QStringLiteral("Search Results")));
    m_list->header()->setDefaultAlignment(Qt::AlignCenter);
    // A list left without columns keeps its header, where the column menu opens.
    m_list->header()->setMinimumHeight(m_list->header()->fontMetrics().height() + 8);
}

void CSearchListPage::LoadColumnLayout(const QString& layout) {
    // Tokens end at a comma or at the end of the text, so the last token needs no trailing comma.
    const QString text = layout.isEmpty() ? QLatin1String(kDefaultColumnLayout) : layout;
    QString token;
    int column = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        token += text[i];
        // Characters pile up in token until a separator or the final character is reached.
        if (text[i] != QLatin1Char(',') && i + 1 < text.size()) continue;
        token.remove(QLatin1Char(','));
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        // A token without a colon gets an empty name, which matches no kind and is skipped.
        const QString name = colon < 0 ? QString() : token.left(colon);
        if (const ColumnKind* kind = KindByKey(name)) {
            bool number = false;
            // "IP:abc" gives a column of width 0, and "IP:-5" is clamped to 0; unknown names such
            // as "Foo:50" add nothing and use no column number.
            const int width = token.mid(colon + 1).toInt(&number);
            m_list->InsertColumn(column++, ColumnHeading(kind->flag),
                                 number ? std::max(width, 0) : 0, Qt::AlignCenter);
            // Flags are only added here, never cleared, and a repeated key adds a second column.
            m_nColumnFlags |= kind->flag;
        }
        token.clear();
    }
}

void CSearchListPage::SaveColumnLayout(QString& layout) const {
    if (m_list == nullptr || m_list->header() == nullptr) {
        layout.clear();
        return;
    }
    QString text;
    for (const int column : m_list->GetColumnOrder()) {
        const ColumnKind* kind = KindByHeading(m_list->GetColumnText(column));
        if (kind == nullptr) continue;
        const QString token = QStringLiteral("%1:%2")
                                  .arg(QLatin1String(kind->key))
                                  .arg(std::max(m_list->GetColumnWidth(column), 0));
        // Counts the comma as well. With "MAC:110" (7 characters), adding "IP:120" (6) gives 7+1+6
        // = 14, well under 259.
        const qsizetype grown = text.size() + (text.isEmpty() ? 0 : 1) + token.size();
        if (grown > kColumnLayoutLimit) break;  // a cut token would read back as another width
        if (!text.isEmpty()) text += QLatin1Char(',');
        text += token;
    }
    layout = text;
}

void CSearchListPage::ToggleColumn(int flag, bool on) {
    const ColumnKind* kind = nullptr;
    // Scans the whole table; since the flags differ, at most one entry matches.
    for (const ColumnKind& k : kColumns) {
        if (k.flag == flag) kind = &k;
    }
    if (kind == nullptr) return;
    const QString heading = ColumnHeading(flag);
    if (on) {
        // A switched-on column always goes to the end, whatever the earlier layout order was.
        m_list->InsertColumn(m_list->GetColumnCount(), heading, kind->widthOn, Qt::AlignCenter);
    } else {
        for (const int column : m_list->GetColumnOrder()) {
            if (m_list->GetColumnText(column) == heading) {
                m_list->DeleteColumn(column);
                break;
            }
        }
    }
    // The rows are rebuilt because the existing rows do not have cells for the new column set.
    RefillList();
}

void CSearchListPage::AddRecordRow(const _NETWORK& record, std::size_t recordIndex, bool select) {
    // Records with an empty MAC text get no row.
    if (record.eui[0] == '\0') return;
    const int row = m_list->GetItemCount();
    // The first cell is created with the row; the other columns are then filled by heading.
    m_list->InsertItem(row, CellText(record, m_list->GetColumnText(0)));
    // The record index is stored as item data, so it still leads to the record after the list is
    // sorted or rows are moved.
    m_list->SetItemData(row, recordIndex);
    for (int column = 1; column < m_list->GetColumnCount(); ++column) {
        m_list->SetItemText(row, column, CellText(record, m_list->GetColumnText(column)));
    }
    if (select) m_list->SetSelected(row, true);
}

void CSearchListPage::OnContextMenu(const QPoint& screenPoint) {
    if (m_list == nullptr) return;
    const QHeaderView* header = m_list->header();
    // Only a right-click inside the header's screen rectangle opens the menu; the rest of the list
    // gets nothing.
    if (!QRect(header->mapToGlobal(QPoint(0, 0)), header->size()).contains(screenPoint)) return;
    const MenuTemplate* menuTemplate = Resources::Instance().FindMenu(kColumnMenu);
    if (menuTemplate == nullptr) return;
    std::unique_ptr<QMenu> menu = BuildPopupMenu(*menuTemplate, 0);
    if (!menu) return;
    for (const ColumnKind& kind : kColumns) {
        // Each check mark mirrors the column's current flag bit.
        CheckMenuItem(menu.get(), kind.menuId, (m_nColumnFlags & kind.flag) != 0);
    }
    // The MAC item is disabled because the MAC column cannot be removed.
    EnableMenuItem(menu.get(), kMenuMac, false);
    if (const int chosen = TrackPopupMenu(*menu, screenPoint); chosen != 0) {
        // The chosen item is sent back as a WM_COMMAND with high word 0, which the WM_COMMAND case
        // below handles.
        SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(chosen), 0), 0);
    }
}

LRESULT CSearchListPage::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CONTEXTMENU:
            OnContextMenu(QPoint(XFromLParam(lParam), YFromLParam(lParam)));
            return 0;
        case WM_COMMAND:
            for (const ColumnKind& kind : kColumns) {
                // Only a matching item with high word 0 counts; any other command goes on to the
                // base class.
                if (static_cast<int>(LowWord(wParam)) != kind.menuId || HighWord(wParam) != 0)
                    continue;
                if (kind.flag == COLUMN_MAC) return 0;  // the MAC column stays
                // XOR toggles the bit, and the new state decides whether the column is added or
                // deleted.
                m_nColumnFlags ^= kind.flag;
                ToggleColumn(kind.flag, (m_nColumnFlags & kind.flag) != 0);
                return 0;
            }
            break;
        case WM_SIZE:
            if (m_list != nullptr) {
                const int cx = XFromLParam(lParam);
                const int cy = YFromLParam(lParam);
                LayoutControls(cx, cy);
                // The list sits 5 pixels from each side, 40 from the top and 30 from the bottom: a
                // 400×300 page gives a 390×230 list at (5,40).
                m_list->setGeometry(5, 40, cx - 10, cy - 70);
            }
            return DefWindowProc(msg, wParam, lParam);
        case WM_PAINT:
            PaintPageBackground(this);
            return 0;
        default:
            break;
    }
    return Dialog::WindowProc(msg, wParam, lParam);
}

}  // namespace mxbeacon
