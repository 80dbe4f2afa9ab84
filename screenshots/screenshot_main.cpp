// Renders the program's main window or one of its dialogs into a PNG and checks that the font
// each control uses has a glyph for every character it shows.
//
//   mxbeacon-screenshot [--language 1033|1042] [--dialog ID [--variant NAME] | --sample proptree]
//   [--wait-mode 1-4] [--search-tab 0-2 | --column-menu] OUTPUT.png
//
// The wait dialog (136) shows the mode given (2, a connect, by default) without running it.
//
// Exit codes: 0 written, 2 bad arguments, 3 missing glyphs or nothing drawn, 4 not written,
// 5 the connect (--connect PORT) failed: the message it showed is printed, nothing is written.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <optional>

#include "app/cmxbeacon_dlg.h"
#include "app/dlg_console.h"
#include "app/dlg_preferences.h"
#include "app/dlg_status.h"
#include "app/dlg_wait.h"
#include "app/mxbeacon_app.h"
#include "platform/ui/controls.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/resources.h"
#include "screenshots/gateway_screenshots.h"
#include "screenshots/general_screenshots.h"
#include "screenshots/screenshot_proptree.h"
#include "screenshots/screenshot_search.h"
#include "screenshots/screenshot_update.h"
#include "screenshots/security_screenshots.h"
#include "screenshots/wlan_screenshots.h"
#include "shared/app_settings.h"
#include "shared/dlg_login.h"
#include "shared/page_messages.h"
#include "vexorlib.h"

namespace {

struct GlyphCount {
    int checked = 0;
    int hangul = 0;
    int missing = 0;
};

void CheckText(const QString& text, const QFont& font, GlyphCount& count) {
    const QFontMetrics fm(font);
    const QString shown = platform::StripMnemonic(text);
    for (const char32_t c : shown.toUcs4()) {
        if (QChar::isSpace(c)) continue;
        ++count.checked;
        if (c >= 0xAC00 && c <= 0xD7A3) ++count.hangul;
        if (!fm.inFontUcs4(c)) {
            ++count.missing;
            std::fprintf(stderr, "missing glyph U+%04X in font %s\n", static_cast<unsigned>(c),
                         qPrintable(font.family()));
        }
    }
}

GlyphCount CheckGlyphs(QWidget* root) {
    GlyphCount count;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) CheckText(label->text(), w->font(), count);
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            CheckText(button->text(), w->font(), count);
        if (auto* group = qobject_cast<QGroupBox*>(w)) CheckText(group->title(), w->font(), count);
        // Owner-drawn windows tell their texts in the accessible description.
        if (!w->accessibleDescription().isEmpty())
            CheckText(w->accessibleDescription(), w->font(), count);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                CheckText(combo->itemText(i), w->font(), count);
        }
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i) CheckText(tabs->tabText(i), w->font(), count);
        }
        if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : bar->actions()) CheckText(a->text(), w->font(), count);
        }
    }
    return count;
}

// The console with what a capturing session shows: stamped output, a firmware log, quick
// commands and the capture's size (a capture removes the count-down, which the status window
// shows).
class ConsolePreview : public mxbeacon::CDlgConsole {
  protected:
    bool OnInitDialog() override {
        CDlgConsole::OnInitDialog();
        setWindowTitle(QStringLiteral("Console - /home/user/VX200_aabbcc_20260314_092653.txt"));
        const char* names[] = {"Status", "Net", "Reboot", "Version"};
        for (int i = 0; i < kQuickCount; ++i) {
            SetDlgItemText(kQuickFirst + i, i < 4 ? QString::fromLatin1(names[i]) : "N/A");
            EnableDlgItem(kQuickFirst + i, i < 4);
        }
        EnableDlgItem(kCommand, true);
        EnableDlgItem(kSend, true);
        for (const char* line : {"status all\r\n", "uptime 1 day 01:01:01\r\n",
                                 "eth0 up 100M full, wlan0 associated 사무실 AP\r\n", "> "}) {
            OutputView().AppendLogText(QString::fromUtf8(line));
        }
        FirmwareView().AppendLogText(QStringLiteral("boot: firmware 2.1.7\r\n"));
        SetDlgItemText(kCaptureSize, QStringLiteral("1234 Byte"));
        ShowDlgItem(kCaptureSize, true);
        return true;
    }
};

// The status window with the nine lines of a device with WLAN and one status reply.
class StatusPreview : public mxbeacon::CDlgStatus {
  protected:
    bool OnInitDialog() override {
        CDlgStatus::OnInitDialog();
        KillTimer(kTimerRefresh);
        m_nConnectType = CONNECT_WSS;
        RestartIdleTimeout();
        SetDlgItemText(kStatusText,
                       QStringLiteral("Product name : VX200\r\nPkgware : VX200 pkg 2.1.7\r\n"
                                      "Filename : vx200_fw_2.1.bin\r\nUptime : 1days / 01:01:01\r\n"
                                      "IPv4 : 192.168.0.20\r\nSubnet : 255.255.255.0\r\n"
                                      "Gateway : 192.168.0.1\r\nDNS : 8.8.8.8\r\n"
                                      "SSID : 사무실 AP"));
        SetDlgItemText(kConsoleText,
                       QStringLiteral("status all\r\nrun state 1, 2 users\r\nok\r\n"));
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The tool must not read or write the user's own preferences.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication application(argc, argv);

    int language = platform::kLangEnglish;
    int dialogId = mxbeacon::CmxBeaconDlg::kTemplate;
    int waitMode = mxbeacon::WAIT_CONNECT;
    QString output;
    QString variant;      // a dialog's sample content, where it has more than one
    QString sample;       // a control shown on its own with sample content: "proptree"
    int connectPort = 0;  // the main window connected to a simulator on 127.0.0.1 (secure WS)
    int settingsTab = 0;
    int searchTab = -1;  // the main window on this search tab with sample rows
    bool columnMenu = false;
    const QStringList args = QApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--language") && i + 1 < args.size()) {
            language = args[++i].toInt();
        } else if (args[i] == QLatin1String("--sample") && i + 1 < args.size()) {
            sample = args[++i];
        } else if (args[i] == QLatin1String("--dialog") && i + 1 < args.size()) {
            dialogId = args[++i].toInt();
        } else if (args[i] == QLatin1String("--connect") && i + 1 < args.size()) {
            connectPort = args[++i].toInt();
        } else if (args[i] == QLatin1String("--settings-tab") && i + 1 < args.size()) {
            settingsTab = args[++i].toInt();
        } else if (args[i] == QLatin1String("--search-tab") && i + 1 < args.size()) {
            searchTab = args[++i].toInt();
        } else if (args[i] == QLatin1String("--column-menu")) {
            columnMenu = true;
        } else if (args[i] == QLatin1String("--wait-mode") && i + 1 < args.size()) {
            waitMode = args[++i].toInt();
        } else if (args[i] == QLatin1String("--variant") && i + 1 < args.size()) {
            variant = args[++i];
        } else if (output.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            output = args[i];
        } else {
            output.clear();
            break;
        }
    }
    if (output.isEmpty()) {
        std::fprintf(stderr,
                     "usage: mxbeacon-screenshot [--language N] [--dialog ID] [--wait-mode N] "
                     "[--connect PORT [--settings-tab N] [--variant general-open|wlan-soft-ap]] "
                     "[--search-tab N | --column-menu] OUTPUT.png\n");
        return 2;
    }
    if (!mxbeacon::PrepareProgram()) return 2;
    mxbeacon::g_appSettings.language = language;
    platform::Resources::Instance().SetLanguage(language);
    if (sample == QLatin1String("proptree"))
        return mxbeacon::RenderPropTreeSample(language, output);
    if (columnMenu) return mxbeacon::RenderColumnMenu(output);
    if (platform::Resources::Instance().FindDialog(dialogId) == nullptr) {
        std::fprintf(stderr, "no dialog template %d\n", dialogId);
        return 2;
    }

    // The wait dialog is shown as it opens: none of its timers runs (it would search or connect).
    std::optional<platform::FakeClock> clock;
    std::unique_ptr<platform::Dialog> dialog;
    if (dialogId == mxbeacon::CmxBeaconDlg::kTemplate) {
        dialog = std::make_unique<mxbeacon::CmxBeaconDlg>();
    } else if (dialogId == mxbeacon::CDlgWait::kTemplate) {
        clock.emplace();
        auto wait = std::make_unique<mxbeacon::CDlgWait>();
        wait->m_nMode = waitMode;
        wait->m_nSeconds = 15;
        wait->m_nTick = 4;
        dialog = std::move(wait);
    } else if (dialogId == mxbeacon::CDlgLogin::kTemplate) {
        auto login = std::make_unique<mxbeacon::CDlgLogin>();
        login->m_strID = QStringLiteral("admin");
        dialog = std::move(login);
    } else if (dialogId == mxbeacon::CDlgPreferences::kTemplate) {
        dialog = std::make_unique<mxbeacon::CDlgPreferences>();
    } else if (dialogId == mxbeacon::CDlgConsole::kTemplate) {
        dialog = std::make_unique<ConsolePreview>();
    } else if (dialogId == mxbeacon::CDlgStatus::kTemplate) {
        dialog = std::make_unique<StatusPreview>();
    } else if (auto filled = mxbeacon::MakeSecurityScreenshot(dialogId, variant)) {
        dialog = std::move(filled);
    } else if (auto wlan = mxbeacon::MakeWLANScreenshot(dialogId, variant)) {
        dialog = std::move(wlan);
    } else if (auto gateway = mxbeacon::MakeGatewayScreenshot(dialogId)) {
        dialog = std::move(gateway);
    } else if (auto update = mxbeacon::MakeUpdateScreenshotDialog(dialogId)) {
        dialog = std::move(update);
    } else {
        dialog = std::make_unique<platform::Dialog>(dialogId);
    }

    int result = 0;
    platform::ScopedModalScript script;
    // A box nobody would see is answered at once; a failed connect prints what it said.
    std::optional<platform::ScopedMessageBoxAnswers> boxes;
    // The login of a typed address, answered as the simulator's default user.
    if (connectPort != 0) {
        boxes.emplace();
        script.When(mxbeacon::CDlgLogin::kTemplate, [](platform::Dialog& d) {
            d.Item<QLineEdit>(mxbeacon::CDlgLogin::kID)->setText(QStringLiteral("admin"));
            d.Item<QLineEdit>(mxbeacon::CDlgLogin::kPassword)->setText(QStringLiteral("admin"));
            d.ClickButton(platform::IDOK);
        });
    }
    script.When(dialogId, [&](platform::Dialog& d) {
        mxbeacon::ShowUpdateScreenshotState(d, variant);
        if (searchTab >= 0 && dialogId == mxbeacon::CmxBeaconDlg::kTemplate)
            mxbeacon::ShowSearchScreenshotState(static_cast<mxbeacon::CmxBeaconDlg&>(d), searchTab);
        if (connectPort != 0 && dialogId == mxbeacon::CmxBeaconDlg::kTemplate) {
            auto& main = static_cast<mxbeacon::CmxBeaconDlg&>(d);
            _NETWORK record{};
            record.secure = 1;
            record.port = connectPort;
            std::strcpy(record.ip, "127.0.0.1");
            std::strcpy(record.path, "vexor");
            if (main.SendMessage(mxbeacon::WM_CONNECT_NETWORK,
                                 reinterpret_cast<platform::WPARAM>(&record), 0) != 1) {
                std::fprintf(stderr, "could not connect to 127.0.0.1:%d\n", connectPort);
                for (const platform::MessageBoxCall& box : boxes->Calls())
                    std::fprintf(stderr, "%s\n", qPrintable(box.text));
                d.EndDialog(platform::IDCANCEL);
                result = 5;
                return;
            }
            main.m_tabSettings->Bar()->setCurrentIndex(settingsTab);  // as a click selects it
            if (variant == QLatin1String("general-open"))
                mxbeacon::ShowGeneralScreenshotState(main.m_dlgGeneral);
            if (variant == QLatin1String("wlan-soft-ap"))
                main.m_dlgWLAN.ClickButton(mxbeacon::CDlgWLAN::kSoftAP);
        }
        QApplication::processEvents();
        const QImage image = d.grab().toImage();
        const GlyphCount glyphs = CheckGlyphs(&d);
        std::printf("%dx%d glyphs %d hangul %d missing %d\n", image.width(), image.height(),
                    glyphs.checked, glyphs.hangul, glyphs.missing);
        if (image.isNull() || glyphs.checked == 0 || glyphs.missing != 0) result = 3;
        if (!image.isNull() && !image.save(output, "PNG")) result = 4;
        d.EndDialog(platform::IDCANCEL);
    });
    dialog->DoModal();
    return result;
}
