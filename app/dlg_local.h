#pragma once
// The Local search page: a LAN service search from the Search button, the devices that
// answered as rows that the user sorts by a column and clicks to connect.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/search_list_page.h"

namespace mxbeacon {

class CDlgLocal : public CSearchListPage {
  public:
    static constexpr int kTemplate = 129;
    static constexpr int kSearch = 1006;
    static constexpr int kResult = 1008;
    static constexpr int kTimerLogin = 1;  // the login prompt after a refused login

    CDlgLocal() : CSearchListPage(kTemplate) {}

    // Clears the selection of every row; after a disconnect.
    void DeselectAll();
    // Makes the rows of m_arrRecords again, selecting the first record with this MAC text.
    void FillList(const char* mac);
    // The library's code of the sort column (SetSort).
    int GetSortCode() const;
    // Orders m_arrRecords by m_strSortColumn and m_bAscending.
    void SortRecords();
    void FreeRecords() { m_arrRecords.clear(); }
    // Copies the library's answers of the last search and lists them.
    void LoadSearchResults();
    // Shows the number of answers below the list.
    void SetResultCount(int count);

    // The last search's answers, in list order. Each row carries its record's index.
    std::vector<std::unique_ptr<_NETWORK>> m_arrRecords;
    std::uint8_t m_bAscending = 1;
    // The record of the last row click, -1 before any.
    int m_nClickedIndex = -1;
    QString m_strSortColumn;  // the header text of the last clicked column

  protected:
    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    void LayoutControls(int cx, int cy) override;
    void RefillList() override { FillList(nullptr); }

  private:
    void OnSearch();
    void OnColumnClick(int column);
    void OnListItemClick(int row);
    void PromptLoginAndConnect();
    // The record a row shows; null for a row without one.
    _NETWORK* RowRecord(int row) const;
};

}  // namespace mxbeacon
