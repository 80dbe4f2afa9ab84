/*
 * Runs the Local page's device search and the connection that a row click starts. A search needs
 * the main window's consent to disconnect. It then runs the wait dialog in search mode and copies
 * each library answer into m_arrRecords, whose indices the rows carry as item data. A column click
 * re-sorts the records and rebuilds the rows, keeping the selected device selected by its MAC. A
 * row click asks the main window to connect; a refusal brings a login prompt 200 ms later and one
 * more attempt.
 */
#include "app/dlg_local.h"

#include <string.h>
#include <cstring>

#include "app/dlg_wait.h"
#include "app/login_cache.h"
#include "platform/ui/resources.h"
#include "shared/app_settings.h"
#include "shared/controls/ipv4_compare.h"
#include "shared/controls/text_convert.h"
#include "shared/dlg_login.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

namespace {

// Byte order of two fixed-size text fields, as strcmp orders them.
template <std::size_t N>
int CompareField(const char (&a)[N], const char (&b)[N]) {
    // Bounding the compare by N keeps unterminated full fields inside their arrays.
    return std::strncmp(a, b, N);
}

}  // namespace

bool CDlgLocal::OnInitDialog() {
    Dialog::OnInitDialog();
    CreateList(false);
    // Row clicks then arrive as WM_LIST_ITEM_CLICK.
    m_list->m_bNotifyClick = 1;
    SetResultCount(0);
    LoadColumnLayout(g_appSettings.head1);
    return true;
}

void CDlgLocal::LayoutControls(int cx, int cy) {
    GetDlgItem(kSearch)->setGeometry(5, 5, cx - 10, 30);
    GetDlgItem(kResult)->setGeometry(5, cy - 25, 150, 20);
}

void CDlgLocal::DeselectAll() {
    m_list->clearSelection();
}

void CDlgLocal::SetResultCount(int count) {
    // Shows resource string 104 followed by the count in brackets, e.g. "(5)" after the text.
    SetDlgItemText(kResult, QStringLiteral("%1 (%2)").arg(ResourceString(104)).arg(count));
}

int CDlgLocal::GetSortCode() const {
    // MAC and IP match fixed headings, while comment and product match the current column
    // headings. No match, including before any column click, gives SORT_EUI.
    if (m_strSortColumn == QLatin1String("MAC")) return SORT_EUI;
    if (m_strSortColumn == QLatin1String("IP")) return SORT_IP;
    if (m_strSortColumn == ColumnHeading(COLUMN_COMMENT)) return SORT_COMMENT;
    if (m_strSortColumn == ColumnHeading(COLUMN_PRODUCT)) return SORT_DEVICE;
    return SORT_EUI;
}

void CDlgLocal::OnSearch() {
    MessageTarget* main = MainWindow();
    // A zero answer keeps the current records and rows.
    if (main == nullptr || main->SendMessage(WM_CONFIRM_DISCONNECT) == 0) return;
    FreeRecords();
    SetResultCount(0);
    m_list->DeleteAllItems();
    // The sort column and direction are handed to the library before the search runs.
    SetSort(GetSortCode());
    SetAscending(m_bAscending);

    CDlgWait wait(this);
    wait.m_nMode = WAIT_SEARCH;
    // A cancelled or failed wait leaves the list empty with a count of 0.
    if (wait.DoModal() != IDOK) return;
    LoadSearchResults();
}

void CDlgLocal::LoadSearchResults() {
    const int count = GetNetworkItemCount();
    SetResultCount(count);
    // A negative count reserves nothing and adds no record. Null answers are skipped, while the
    // count shown stays the library's.
    m_arrRecords.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        if (const _NETWORK* found = GetNetworkItem(i)) {
            m_arrRecords.push_back(std::make_unique<_NETWORK>(*found));
        }
    }
    FillList(nullptr);
}

void CDlgLocal::FillList(const char* mac) {
    // Updates are held during the rebuild so the list is not redrawn row by row.
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    bool selected = false;
    for (std::size_t i = 0; i < m_arrRecords.size(); ++i) {
        const _NETWORK& record = *m_arrRecords[i];
        // Only the first record whose MAC matches is selected; a null or empty MAC selects none.
        const bool select = !selected && mac != nullptr && mac[0] != '\0' &&
                            std::strncmp(record.eui, mac, sizeof record.eui) == 0;
        AddRecordRow(record, i, select);
        selected = selected || select;
    }
    m_list->setUpdatesEnabled(true);
}

void CDlgLocal::SortRecords() {
    const QString comment = ColumnHeading(COLUMN_COMMENT);
    const QString product = ColumnHeading(COLUMN_PRODUCT);
    auto compare = [&](const _NETWORK& a, const _NETWORK& b) {
        if (m_strSortColumn == QLatin1String("MAC")) return CompareField(a.eui, b.eui);
        if (m_strSortColumn == QLatin1String("IP")) return CompareIPv4Text(a.ip, b.ip);
        if (m_strSortColumn == comment) return CompareField(a.comment, b.comment);
        if (m_strSortColumn == product) return CompareField(a.device, b.device);
        return 0;
    };
    // A selection sort: among equal keys the first one found stays the candidate.
    for (std::size_t i = 0; i < m_arrRecords.size(); ++i) {
        std::size_t candidate = i;
        for (std::size_t j = i + 1; j < m_arrRecords.size(); ++j) {
            int c = compare(*m_arrRecords[j], *m_arrRecords[candidate]);
            // Descending order flips the comparison. An unknown column compares all records as
            // equal and leaves the order as it is.
            if (m_bAscending == 0) c = -c;
            if (c < 0) candidate = j;
        }
        if (candidate != i) std::swap(m_arrRecords[i], m_arrRecords[candidate]);
    }
}

_NETWORK* CDlgLocal::RowRecord(int row) const {
    if (row < 0 || row >= m_list->GetItemCount()) return nullptr;
    const std::uintptr_t index = m_list->GetItemData(row);
    // Both the row and its stored index are checked, so a stale row gives null.
    return index < m_arrRecords.size() ? m_arrRecords[index].get() : nullptr;
}

void CDlgLocal::OnColumnClick(int column) {
    // With fewer than two rows the click changes neither the order nor the sort state.
    if (m_list->GetItemCount() < 2) return;
    const QString heading = m_list->GetColumnText(column);
    // Clicking the same column again flips the direction; a new column starts ascending.
    m_bAscending = heading == m_strSortColumn ? (m_bAscending == 0 ? 1 : 0) : 1;
    m_strSortColumn = heading;
    char mac[sizeof(_NETWORK::eui)] = {};
    // The selected device's MAC is kept before sorting so FillList can select it again.
    if (const _NETWORK* kept = RowRecord(m_list->GetFirstSelected()))
        std::memcpy(mac, kept->eui, sizeof mac);
    SortRecords();
    FillList(mac);
}

void CDlgLocal::OnListItemClick(int row) {
    const _NETWORK* record = RowRecord(row);
    if (record == nullptr) return;
    // The record index is kept for the delayed login prompt.
    m_nClickedIndex = static_cast<int>(m_list->GetItemData(row));
    AddDefaultLogin(record->eui, FirstTryCredential.id, FirstTryCredential.password);
    const LoginCacheEntry* entry = FindLogin(record->eui);
    // A cached login with both texts empty goes straight to the prompt, without a connect attempt.
    if (entry != nullptr && entry->id[0] == '\0' && entry->password[0] == '\0') {
        PromptLoginAndConnect();
        return;
    }
    MessageTarget* main = MainWindow();
    if (main != nullptr &&
        main->SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<WPARAM>(record), 0) < 0) {
        SetTimer(kTimerLogin, 200);  // the main dialog has told of the refusal by then
    }
}

void CDlgLocal::PromptLoginAndConnect() {
    // The index is checked again because a search may have replaced the records since the click.
    if (m_nClickedIndex < 0 || static_cast<std::size_t>(m_nClickedIndex) >= m_arrRecords.size())
        return;
    const _NETWORK* record = m_arrRecords[static_cast<std::size_t>(m_nClickedIndex)].get();
    const LoginCacheEntry* entry = FindLogin(record->eui);
    if (entry == nullptr) return;
    CDlgLogin login(this);
    login.m_strID = Utf8ToString(sizeof entry->id, entry->id);
    if (login.DoModal() != IDOK) return;
    char id[LoginCacheEntry::kTextSize] = {};
    char password[LoginCacheEntry::kTextSize] = {};
    // Each text is converted with one byte left for the terminator; the password copy is wiped
    // once it is stored.
    StringToAnsi(login.m_strID, id, sizeof id - 1);
    StringToAnsi(login.m_strPassword, password, sizeof password - 1);
    UpdateLogin(record->eui, id, password);
    explicit_bzero(password, sizeof password);
    // A second refusal does not ask again.
    if (MessageTarget* main = MainWindow())
        main->SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<WPARAM>(record), 0);
}

LRESULT CDlgLocal::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
            if (LowWord(wParam) == kSearch && HighWord(wParam) == BN_CLICKED) {
                OnSearch();
                return 0;
            }
            break;
        case WM_LIST_ITEM_CLICK:
            OnListItemClick(static_cast<int>(wParam));
            return 1;
        case WM_NOTIFY: {
            const auto* notify = reinterpret_cast<const ListNotify*>(lParam);
            if (notify != nullptr && notify->hdr.idFrom == kList) {
                if (notify->hdr.code == LVN_COLUMNCLICK) OnColumnClick(notify->subItem);
                return 0;  // NM_CLICK: the row click comes as WM_LIST_ITEM_CLICK
            }
            break;
        }
        case WM_TIMER:
            if (wParam == kTimerLogin) {
                KillTimer(kTimerLogin);
                PromptLoginAndConnect();
                return 0;
            }
            break;
        case WM_DESTROY:
            CSearchListPage::WindowProc(msg, wParam, lParam);
            FreeRecords();
            return 0;
        default:
            break;
    }
    return CSearchListPage::WindowProc(msg, wParam, lParam);
}

}  // namespace mxbeacon
