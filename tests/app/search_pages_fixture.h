#pragma once
// A search page built on its own, with a stand-in main window that records the page's requests
// and answers them as the test says.

#include <QHeaderView>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/search_list_page.h"
#include "platform/ui/menu.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon::test {

// Stands in for the main dialog: records what the pages send and answers it.
class MainStandIn : public platform::Window<QWidget> {
  public:
    struct Request {
        platform::UINT msg;
        _NETWORK record;  // WM_CONNECT_NETWORK's record, copied as the main dialog does
        platform::WPARAM wParam;
    };
    MainStandIn() : previous_(MainWindow()) { SetMainWindow(this); }
    ~MainStandIn() override { SetMainWindow(previous_); }

    std::vector<Request> requests;
    std::function<platform::LRESULT(const Request&)> answer = [](const Request&) { return 1; };

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (msg >= WM_CONNECT_NETWORK && msg <= WM_CLEAR_DEVICE) {
            Request r{msg, {}, wParam};
            if (msg == WM_CONNECT_NETWORK && wParam != 0)
                std::memcpy(&r.record, reinterpret_cast<const _NETWORK*>(wParam), sizeof r.record);
            requests.push_back(r);
            return answer(r);
        }
        return platform::Window<QWidget>::WindowProc(msg, wParam, lParam);
    }

  private:
    platform::MessageTarget* previous_;
};

// A page made as the main dialog makes it, shown on a host window of tab-page size.
template <class Page>
class HostedPage {
  public:
    HostedPage() {
        host.resize(270, 400);
        page.Create(&host);
        page.setGeometry(0, 0, 260, 380);
        host.show();
    }
    QWidget host;
    Page page;
};

// The column headers in display order.
inline std::vector<std::string> Headers(const CSearchListPage& page) {
    std::vector<std::string> out;
    for (const int column : page.m_list->GetColumnOrder())
        out.push_back(page.m_list->GetColumnText(column).toStdString());
    return out;
}

// The cell texts of a row in display order, joined with '|'.
inline std::string RowText(const CSearchListPage& page, int row) {
    std::string out;
    for (const int column : page.m_list->GetColumnOrder()) {
        if (!out.empty()) out += '|';
        out += page.m_list->GetItemText(row, column).toStdString();
    }
    return out;
}

// Opens the column menu on the list header as a right click there would, and chooses `id`
// (0: dismisses it). Returns the check and enable states of the four items as "c"/"-" and
// "e"/"g" pairs, for example "cg c- -e -e".
inline std::string ChooseColumnMenu(CSearchListPage& page, int id, QPoint where = QPoint(-1, -1)) {
    std::string states;
    platform::ScopedPopupMenuAnswer answer([&](QMenu& menu) {
        for (int item = CSearchListPage::kMenuMac; item <= CSearchListPage::kMenuComment; ++item) {
            const QAction* action = platform::FindMenuItem(&menu, item);
            if (!states.empty()) states += ' ';
            states += action->isChecked() ? 'c' : '-';
            states += action->isEnabled() ? 'e' : 'g';
        }
        return id;
    });
    const QPoint screen = where.x() >= 0 ? where : page.m_list->header()->mapToGlobal(QPoint(5, 5));
    page.SendMessage(platform::WM_CONTEXTMENU, reinterpret_cast<platform::WPARAM>(page.m_list),
                     platform::MakeLParam(screen.x(), screen.y()));
    return states;
}

// A click on a column's header, as the user gives it.
inline void ClickHeader(CSearchListPage& page, int column) {
    QHeaderView* header = page.m_list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

template <std::size_t N>
void Put(char (&field)[N], const char* text) {
    const std::size_t n = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The simulated VX-200 of the page tests with device: its MAC, identity and the two blocks it
// serves (fixtures of MXBEACON_FIXTURE_DIR).
inline constexpr char kDeviceMac[] = "00:11:22:aa:bb:cc";
#ifdef MXBEACON_FIXTURE_DIR
inline QStringList Vx200Args() {
    const QString dir = QStringLiteral(MXBEACON_FIXTURE_DIR "/");
    return {"--product",  "VX-200",
            "--mac",      kDeviceMac,
            "--settings", dir + "identity_settings.txt",
            "--area",     "3/2/1=" + dir + "envs_vx200.bin",
            "--area",     "3/2/6=" + dir + "appenv_vx200.bin"};
}
#endif

inline _NETWORK Record(const char* mac, const char* ip, const char* product, const char* comment) {
    _NETWORK r{};
    Put(r.eui, mac);
    Put(r.ip, ip);
    Put(r.device, product);
    Put(r.comment, comment);
    r.port = 443;
    r.secure = 1;
    std::memcpy(r.path, "vdb", 4);
    return r;
}

}  // namespace mxbeacon::test
