/*
 * Builds WLAN dialogs already filled with sample values so the screenshot tool can show them
 * without a device. MakeWLANScreenshot picks a dialog by template id and variant. The WLAN page
 * subclass loads a sample record after the base init. The search subclass stops the scan timer
 * after the base init and then shows either a busy status with its buttons disabled or a fixed
 * list of sample scan rows with one row selected.
 */
#include "screenshots/wlan_screenshots.h"

#include <cstring>

#include "settings/wlan/dlg_search_ap.h"
#include "settings/wlan/dlg_search_channel.h"
#include "settings/wlan/dlg_wlan.h"
#include "settings/wlan/dlg_wlan_advanced.h"

namespace mxbeacon {
namespace {

ScanItemInfo Sample(int channel, int signal, int flags, const char* ssid) {
    ScanItemInfo item{};
    item.channel = static_cast<std::uint8_t>(channel);
    item.flags = static_cast<std::uint8_t>(flags);
    item.signal = signal;
    // The item is zero-initialised and at most size-1 bytes are copied, so the SSID always ends in
    // a terminator and a name too long for the field is cut short.
    std::strncpy(item.ssid, ssid, sizeof item.ssid - 1);
    return item;
}

// What a scan heard: four signal levels, secured and open, a Korean SSID, an ampersand and a
// name too long for the row.
ScanItems SampleScan() {
    // The rows run from weakest to strongest signal (38 up to 82), so the list shows every signal
    // level in order.
    return {Sample(1, 38, 3, "vexor-lab"),       Sample(11, 48, 0, "Lab bench access point 2.4GHz"),
            Sample(6, 55, 1, "office-5f"),       Sample(6, 64, 0, "무선공유기 사무실"),
            Sample(11, 68, 2, "printer-direct"), Sample(1, 75, 0, "guest & visitors"),
            Sample(13, 82, 4, "warehouse")};
}

class SamplePage : public CDlgWLAN {
  public:
    explicit SamplePage(bool softAP) : m_bSoftAP(softAP) {}

  protected:
    bool OnInitDialog() override {
        CDlgWLAN::OnInitDialog();
        // Soft-AP mode gets the placeholder SSID string, and station mode gets an ordinary network
        // name.
        std::strcpy(m_sample.ssid, m_bSoftAP ? "ap_$emac_id" : "office-5f");
        std::strcpy(m_sample.wlanKey, "correct horse battery");
        m_sample.flags = 1;
        // The field is packed from three parts: 2 or 1 in the low bits, 3 shifted to bit 3 in
        // station mode only, and 6 shifted to bit 10 in both modes.
        m_sample.wlan = (m_bSoftAP ? 2u : 1u) | (m_bSoftAP ? 0u : 3u << 3) | 6u << 10;
        // This runs after CDlgWLAN::OnInitDialog, so the page's controls already exist when the
        // sample record is loaded into them.
        LoadWLANPage(this, &m_sample, 1);
        return true;
    }

  private:
    bool m_bSoftAP;
    ENVSInfo m_sample{};
};

// The search dialogs as a finished scan (or a running one) leaves them; no scan starts.
template <class Search>
class SampleSearch : public Search {
  public:
    explicit SampleSearch(bool searching, int selected)
        : m_bSearching(searching), m_nRow(selected) {}

  protected:
    bool OnInitDialog() override {
        Search::OnInitDialog();
        // The base init has just run, and stopping its start timer here leaves only the sample
        // content below on screen.
        this->KillTimer(CDlgScan::kTimerStart);
        CWndScanList& list = this->List();
        if (m_bSearching) {
            list.ShowStatus(QString::fromLatin1(
                std::is_same_v<Search, CDlgSearchAP> ? "Searching AP..." : "Searching channel..."));
            // Search, OK and Cancel are all greyed out, as they are during a real scan. The method
            // returns before any rows are filled.
            for (int id : {CDlgScan::kSearch, static_cast<int>(platform::IDOK),
                           static_cast<int>(platform::IDCANCEL)})
                this->EnableDlgItem(id, false);
            return true;
        }
        // The list is handed a pointer to these items, so they must live in the dialog's member
        // and not in a temporary.
        this->m_listItems = SampleScan();
        list.ShowRows(&this->m_listItems);
        // The scroll range is set after the rows, so it is computed from the seven sample items.
        list.SetScrollRange(this->ScrollMax());
        list.SelectRow(m_nRow);
        return true;
    }

  private:
    bool m_bSearching;
    int m_nRow;
};

}  // namespace

std::unique_ptr<platform::Dialog> MakeWLANScreenshot(int templateId, const QString& variant) {
    switch (templateId) {
        case CDlgWLAN::kTemplate:
            // Any variant other than "soft-ap", including an empty one, gives the station-mode
            // page.
            return std::make_unique<SamplePage>(variant == QLatin1String("soft-ap"));
        case CDlgWLANAdvanced::kTemplate: {
            auto advanced = std::make_unique<CDlgWLANAdvanced>();
            // These members are set before the dialog is shown, so its own init displays them.
            advanced->m_nTopology = 1;
            advanced->m_nPhyMode = CDlgWLANAdvanced::k80211bg;
            advanced->m_bShortPreamble = 1;
            advanced->m_bCTSProtection = 1;
            return advanced;
        }
        case CDlgSearchAP::kTemplate:
            return std::make_unique<SampleSearch<CDlgSearchAP>>(
                variant == QLatin1String("searching"), 2);
        case CDlgSearchChannel::kTemplate:
            return std::make_unique<SampleSearch<CDlgSearchChannel>>(
                variant == QLatin1String("searching"), 5);
        default:
            return nullptr;
    }
}

}  // namespace mxbeacon
