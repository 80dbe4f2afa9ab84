#pragma once
// The Remote and USB pages' common part: the one device connected through the page, shown as a
// single selected row once the main dialog has handed over its identity.

#include "app/search_list_page.h"

namespace mxbeacon {

class CDeviceRecordPage : public CSearchListPage {
  public:
    using CSearchListPage::CSearchListPage;

    // Keeps the connected device's texts (each cut to its field, terminated) and shows its row.
    void SetDeviceRecord(const char* mac, const char* product, const char* ipv4,
                         const char* comment);
    void DeleteAllRows() { m_list->DeleteAllItems(); }

    _NETWORK m_Record{};

  protected:
    // The record's row, selected; none while it has no MAC text.
    void ShowRecord();
    void RefillList() override { ShowRecord(); }
};

}  // namespace mxbeacon
