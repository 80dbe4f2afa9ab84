#pragma once
// What the access-point and channel searches share: the list window filling the dialog above
// its buttons, the scan that starts by itself 100 ms after opening and again on Search, the
// animated status while the device scans, and Cancel made usable after ten seconds of scanning.
// The dialog owns copies of the scan records; the library's own list lasts only until its next
// scan.

#include <QString>

#include "platform/ui/dialog.h"
#include "settings/wlan/scan_list_window.h"

namespace mxbeacon {

class CDlgScan : public platform::Dialog {
  public:
    static constexpr int kSearch = 1006;
    static constexpr int kTimerStart = 1;
    static constexpr int kTimerDots = 2;
    static constexpr int kTimerCancel = 3;
    static constexpr unsigned kStartMs = 100;
    static constexpr unsigned kDotsMs = 200;
    static constexpr unsigned kCancelMs = 10000;
    static constexpr int kMaxDots = 6;

    const ScanItems& Items() const { return m_listItems; }
    CWndScanList& List() const { return m_list; }

  protected:
    CDlgScan(int templateId, QWidget* owner, const char* searching, CWndScanList& list);

    bool OnInitDialog() override;
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override;
    // The scroll range of the rows the scan gave.
    virtual int ScrollMax() const = 0;

    int m_nDots = 0;
    QString m_strStatus;
    ScanItems m_listItems;

  private:
    void OnTimer(unsigned id);
    void Search();
    void EnableButtons(bool enabled);

    const char* m_searching;
    CWndScanList& m_list;
};

}  // namespace mxbeacon
