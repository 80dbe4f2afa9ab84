#pragma once
// The main dialog run modally as the program runs it, with the test's steps inside its loop,
// and small windows that stand in for pages and tool windows.

#include <QFile>
#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>

#include "app/cmxbeacon_dlg.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "shared/dlg_login.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon::test {

// The safety limit of a connect's modal script: it ends a hung test; no test waits for it.
inline constexpr int kConnectScriptLimitMs = 30000;

// Runs `body` inside the main dialog's modal loop and closes the dialog afterwards.
inline void RunMainDialog(platform::ScopedModalScript& script,
                          const std::function<void(CmxBeaconDlg&)>& body) {
    CmxBeaconDlg main;
    script.When(CmxBeaconDlg::kTemplate, [&](platform::Dialog&) {
        body(main);
        main.close();
    });
    main.DoModal();
}

// The texts of the message boxes shown, in order.
inline std::vector<QString> Texts(const platform::ScopedMessageBoxAnswers& answers) {
    std::vector<QString> texts;
    for (const platform::MessageBoxCall& call : answers.Calls()) texts.push_back(call.text);
    return texts;
}

inline QString String(int id) {
    return platform::Resources::Instance().LoadString(id).value_or(QString());
}

// A page or tool window that records what the main dialog sends it; a page answers
// WM_SAVE_SETTINGS with `saveAnswer`.
class RecordingWindow : public platform::Dialog {
  public:
    explicit RecordingWindow(int templateId = 150) : Dialog(templateId) {}
    struct Received {
        platform::UINT msg;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };
    std::vector<Received> received;
    std::vector<std::string> texts;
    int saveAnswer = 1;

  protected:
    platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam,
                                 platform::LPARAM lParam) override {
        if (msg == WM_CHILD_STATUS || msg == WM_DEVICE_TEXT || msg == WM_SAVE_SETTINGS) {
            received.push_back({msg, wParam, lParam});
            if (msg == WM_DEVICE_TEXT) texts.emplace_back(reinterpret_cast<const char*>(wParam));
            return msg == WM_SAVE_SETTINGS ? saveAnswer : 0;
        }
        return Dialog::WindowProc(msg, wParam, lParam);
    }
};

inline QString Fixture(const char* name) {
    return QStringLiteral(MXBEACON_FIXTURE_DIR "/") + QString::fromLatin1(name);
}

// Answers the login dialog with these texts, or cancels it when `id` is null.
inline std::function<void(platform::Dialog&)> AnswerLogin(const char* id, const char* password) {
    return [id, password](platform::Dialog& d) {
        if (id == nullptr) {
            d.ClickButton(platform::IDCANCEL);
            return;
        }
        d.Item<QLineEdit>(CDlgLogin::kID)->setText(QString::fromUtf8(id));
        d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(QString::fromUtf8(password));
        d.ClickButton(platform::IDOK);
    };
}

inline QByteArray ReadFixture(const char* name) {
    QFile f(QStringLiteral(MXBEACON_FIXTURE_DIR "/") + QString::fromLatin1(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Puts a block into the dialog as a connect would have left it, without a device.
inline void LoadBlockAsIfConnected(CmxBeaconDlg& main, const QByteArray& block, bool wlan = true) {
    std::memset(main.m_pENVSBuffer.get(), 0, CmxBeaconDlg::kBlockSize);
    std::memcpy(main.m_pENVSBuffer.get(), block.constData(), static_cast<size_t>(block.size()));
    main.m_nENVSLength = static_cast<int>(block.size());
    DecodeENVS(main.m_pENVSBuffer.get(), &main.m_Settings);
    std::memcpy(main.m_szProductName, main.m_Settings.device, sizeof main.m_szProductName - 1);
    main.m_bUsableWLAN = wlan ? 1 : 0;
    main.ShowSettingsPages();
}

}  // namespace mxbeacon::test
