#include "screenshots/screenshot_search.h"

#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/cmxbeacon_dlg.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

namespace mxbeacon {

namespace {

bool Korean() {
    return platform::Resources::Instance().Language() == platform::kLangKorean;
}

template <std::size_t N>
void Put(char (&field)[N], const char* text) {
    const std::size_t n = std::min(std::strlen(text), N - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

_NETWORK Sample(const char* mac, const char* ip, const char* product, const char* comment) {
    _NETWORK r{};
    Put(r.eui, mac);
    Put(r.ip, ip);
    Put(r.device, product);
    Put(r.comment, comment);
    return r;
}

}  // namespace

void ShowSearchScreenshotState(CmxBeaconDlg& main, int tab) {
    const bool korean = Korean();
    switch (tab) {
        case 0: {
            CDlgLocal& page = main.m_dlgLocal;
            for (const _NETWORK& r : {Sample("00:11:22:aa:bb:01", "192.168.0.21", "VX-200",
                                             korean ? "1층 로비" : "Lobby"),
                                      Sample("00:11:22:aa:bb:02", "192.168.0.9", "MGX-7016",
                                             korean ? "서버실" : "Server room"),
                                      Sample("00:11:22:aa:bb:03", "192.168.0.110", "VX-100",
                                             korean ? "창고" : "Storage")}) {
                page.m_arrRecords.push_back(std::make_unique<_NETWORK>(r));
            }
            page.FillList("00:11:22:aa:bb:02");
            page.SetResultCount(3);
            break;
        }
        case 1:
            main.m_dlgRemote.m_editHost->setText(QStringLiteral("203.0.113.7:8443"));
            main.m_dlgRemote.SetDeviceRecord("00:11:22:aa:bb:cc", "VX-200", "203.0.113.7",
                                             korean ? "본사 출입구" : "Main entrance");
            break;
        case 2:
            main.m_dlgUSB.m_comboPort->addItem(QStringLiteral("USB - ttyACM0"));
            main.m_dlgUSB.m_comboPort->setCurrentIndex(0);
            break;
        default:
            return;
    }
    main.m_tabSearch->Bar()->setCurrentIndex(tab);  // as a click selects it
}

int RenderColumnMenu(const QString& output) {
    const platform::MenuTemplate* menuTemplate =
        platform::Resources::Instance().FindMenu(CSearchListPage::kColumnMenu);
    if (menuTemplate == nullptr) return 3;
    std::unique_ptr<QMenu> menu = platform::BuildPopupMenu(*menuTemplate, 0);
    if (!menu) return 3;
    platform::CheckMenuItem(menu.get(), CSearchListPage::kMenuMac, true);
    platform::CheckMenuItem(menu.get(), CSearchListPage::kMenuIP, true);
    platform::EnableMenuItem(menu.get(), CSearchListPage::kMenuMac, false);
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    int checked = 0;
    int hangul = 0;
    int missing = 0;
    const QFontMetrics fm(menu->font());
    for (const QAction* action : menu->actions()) {
        for (const char32_t c : action->text().toUcs4()) {
            ++checked;
            if (c >= 0xAC00 && c <= 0xD7A3) ++hangul;
            if (!fm.inFontUcs4(c)) ++missing;
        }
    }
    std::printf("%dx%d glyphs %d hangul %d missing %d\n", image.width(), image.height(), checked,
                hangul, missing);
    if (image.isNull() || checked == 0 || missing != 0) return 3;
    return image.save(output, "PNG") ? 0 : 4;
}

}  // namespace mxbeacon
