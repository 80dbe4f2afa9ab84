#include "app/dlg_remote.h"

#include <cstring>

#include "shared/app_settings.h"
#include "shared/controls/message_box.h"
#include "shared/controls/text_convert.h"
#include "shared/main_window.h"
#include "shared/page_messages.h"

namespace mxbeacon {

using namespace platform;

int ParseTypedPort(const QString& text) {
    const QString number = text.section(QLatin1Char(':'), 0, 0);
    qsizetype end = 0;
    while (end < number.size() && number[end].isDigit() && number[end].unicode() < 0x80) ++end;
    if (end == 0 || end > 5) return 0;
    const int port = number.left(end).toInt();
    return port <= 65535 ? port : 0;  // a wider number would wrap into another port
}

bool CDlgRemote::OnInitDialog() {
    Dialog::OnInitDialog();
    m_editHost = Item<QLineEdit>(kHost);
    CreateList(true);
    LoadColumnLayout(g_appSettings.head2);
    return true;
}

void CDlgRemote::LayoutControls(int, int) {
    GetDlgItem(kLabel)->setGeometry(10, 10, kLabelWidth, 20);
    m_editHost->setGeometry(40, 8, 140, 22);
    GetDlgItem(kSearch)->setGeometry(185, 7, 55, 25);
}

void CDlgRemote::OnTypedConnect() {
    const QString text = m_editHost->text();
    QString host = text;
    int port = kDefaultPort;
    if (const qsizetype colon = text.indexOf(QLatin1Char(':')); colon > 0) {
        host = text.left(colon);
        port = ParseTypedPort(text.mid(colon + 1));
    }
    // An empty text, or a host too long for the record (a cut one would name another host).
    if (text.isEmpty() || host.toUtf8().size() > kHostLimit) {
        ShowMessageBoxId(140, this, 48);
        m_editHost->setFocus();
        return;
    }
    std::memset(&m_Record, 0, sizeof m_Record);
    m_list->DeleteAllItems();
    StringToAnsi(host, m_Record.ip, kHostLimit);
    m_Record.port = port;
    std::memcpy(m_Record.path, "vdb", 4);
    m_Record.secure = 1;
    // No MAC text: the main dialog asks for the login of a typed address.
    if (MessageTarget* main = MainWindow())
        main->SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<WPARAM>(&m_Record), 0);
}

LRESULT CDlgRemote::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && LowWord(wParam) == kSearch && HighWord(wParam) == BN_CLICKED) {
        OnTypedConnect();
        return 0;
    }
    return CDeviceRecordPage::WindowProc(msg, wParam, lParam);
}

}  // namespace mxbeacon
