// The main dialog without a device: its layout and size, the tabs, the menu states, where device
// states and texts go, and the settings file commands on a block put in place by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>

#include "app/login_cache.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "shared/controls/splitter.h"
#include "shared/dlg_login.h"
#include "shared/gateway/gateway_blocks.h"
#include "tests/app/main_dialog_fixture.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::ScopedFileDialogAnswers;
using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using test::RecordingWindow;
using test::RunMainDialog;

QRect Geometry(QWidget* w) {
    return w->geometry();
}

// The right half keeps its 490 pixels whatever the size; the search side takes the rest, the
// splitter between them, and each page fills the area below its tab strip.
TEST(MainDialog, RightHalfKeepsItsWidthAndTheSearchSideTakesTheRest) {
    test::ConfigHome home;
    ScopedModalScript script;
    RunMainDialog(script, [](CmxBeaconDlg& main) {
        test::LoadBlockAsIfConnected(main, test::ReadFixture("envs_vx200.bin"));
        for (const QSize outer : {QSize(780, 500), QSize(1100, 720)}) {
            main.MoveWindow(QRect(QPoint(0, 0), outer));
            const QRect client = main.GetClientRect();
            const QRect search = Geometry(main.m_tabSearch);
            const QRect settings = Geometry(main.m_tabSettings);
            EXPECT_EQ(settings.width(), 490) << outer.width();
            EXPECT_EQ(settings.right(), client.width() - 6);
            EXPECT_EQ(search.left(), 5);
            EXPECT_EQ(search.width(), client.width() - 513);
            EXPECT_LT(search.right(), Geometry(main.m_pSplitter).left());
            EXPECT_LT(Geometry(main.m_pSplitter).right(), settings.left());
            const QRect save = Geometry(main.GetDlgItem(CmxBeaconDlg::kSave));
            const QRect status = Geometry(main.GetDlgItem(CmxBeaconDlg::kStatus));
            EXPECT_GT(save.top(), settings.bottom());
            EXPECT_LE(save.bottom(), client.height());
            EXPECT_LT(save.right(), status.left());
            for (Dialog* page : main.m_listPages) {
                EXPECT_TRUE(main.m_tabSettings->rect().contains(page->geometry()));
                EXPECT_GE(page->geometry().top(), main.m_tabSettings->Bar()->height());
            }
            EXPECT_TRUE(main.m_tabSearch->rect().contains(main.m_dlgLocal.geometry()));
        }
        EXPECT_FALSE(main.m_pSplitter->isEnabled());
        EXPECT_EQ(main.MinOuterSize(), QSize(780, 500));
        EXPECT_FALSE(main.windowIcon().isNull());
    });
}

// The .ini size is used when it fits the screen, never below the minimum; otherwise the
// template's size stays.
TEST(MainDialog, StartSizeComesFromThePreferencesWhenItFits) {
    test::ConfigHome home;
    const QSize screen = QGuiApplication::primaryScreen()->virtualGeometry().size();
    QSize templateSize;
    {
        g_appSettings.width = -1;
        ScopedModalScript script;
        RunMainDialog(script,
                      [&](CmxBeaconDlg& main) { templateSize = main.GetWindowRect().size(); });
    }
    struct Case {
        int width;
        int height;
        QSize expected;
    };
    const Case cases[] = {
        {screen.width() - 10, screen.height() - 10, screen - QSize(10, 10)},
        {600, 300, QSize(780, 500)},
        {5000, 520, templateSize},
        {790, screen.height(), templateSize},
        {-1, 520, templateSize},
    };
    for (const Case& c : cases) {
        g_appSettings.width = c.width;
        g_appSettings.height = c.height;
        ScopedModalScript script;
        RunMainDialog(script, [&](CmxBeaconDlg& main) {
            EXPECT_EQ(main.GetWindowRect().size(), c.expected) << c.width << "x" << c.height;
        });
        // Closing writes the outer size back.
        EXPECT_EQ(QSize(g_appSettings.width, g_appSettings.height), c.expected);
    }
}

TEST(MainDialog, TabsShowTheirPagesAndTheSettingsSideFollowsTheDevice) {
    test::ConfigHome home;
    ScopedModalScript script;
    RunMainDialog(script, [](CmxBeaconDlg& main) {
        QTabBar* search = main.m_tabSearch->Bar();
        ASSERT_EQ(search->count(), 3);
        EXPECT_EQ(search->tabText(0), QStringLiteral("Local"));
        EXPECT_EQ(search->tabText(2), QStringLiteral("USB"));
        EXPECT_TRUE(main.m_dlgLocal.isVisible());
        search->setCurrentIndex(2);
        EXPECT_TRUE(main.m_dlgUSB.isVisible());
        EXPECT_FALSE(main.m_dlgLocal.isVisible());

        // No device: nothing of the right half.
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        EXPECT_FALSE(main.GetDlgItem(CmxBeaconDlg::kSave)->isVisible());

        struct Case {
            bool wlan;
            QStringList tabs;
        };
        const Case cases[] = {
            {true, {"Network", "WLAN", "General", "Security"}},
            {false, {"Network", "General", "Security"}},
        };
        for (const Case& c : cases) {
            test::LoadBlockAsIfConnected(main, test::ReadFixture("envs_vx200.bin"), c.wlan);
            QTabBar* bar = main.m_tabSettings->Bar();
            QStringList tabs;
            for (int i = 0; i < bar->count(); ++i) tabs << bar->tabText(i);
            EXPECT_EQ(tabs, c.tabs);
            EXPECT_TRUE(main.m_tabSettings->isVisible());
            EXPECT_TRUE(main.GetDlgItem(CmxBeaconDlg::kStatus)->isVisible());
            EXPECT_EQ(main.m_pCurrentPage, &main.m_dlgNetwork);
            EXPECT_TRUE(main.m_dlgNetwork.isVisible());
            bar->setCurrentIndex(bar->count() - 1);
            EXPECT_EQ(main.m_pCurrentPage, &main.m_dlgSecurity);
            EXPECT_TRUE(main.m_dlgSecurity.isVisible());
            EXPECT_FALSE(main.m_dlgNetwork.isVisible());
        }
        EXPECT_STREQ(main.m_szProductName, "VX-200");
        main.SendMessage(WM_CLEAR_DEVICE);
        EXPECT_FALSE(main.m_tabSettings->isVisible());
        EXPECT_FALSE(main.m_dlgSecurity.isVisible());
        EXPECT_STREQ(main.m_szProductName, "");
        EXPECT_EQ(main.m_listPages.size(), 3);  // kept for the next device
    });
}

TEST(MainDialog, AdvancedItemsNeedAShownDevice) {
    test::ConfigHome home;
    ScopedModalScript script;
    RunMainDialog(script, [](CmxBeaconDlg& main) {
        auto enabled = [&](int id) {
            return platform::FindMenuItem(main.MenuBar(), id)->isEnabled();
        };
        const int advanced[] = {32771, 32772, 32773, 32774, 32784};
        // The menu's popup asks for its states before it opens.
        QMenu* popup = main.MenuBar()->actions().at(0)->menu();
        emit popup->aboutToShow();
        for (int id : advanced) EXPECT_FALSE(enabled(id)) << id;
        EXPECT_TRUE(enabled(CmxBeaconDlg::kPreferences));
        EXPECT_TRUE(enabled(CmxBeaconDlg::kSoftwareInfo));
        test::LoadBlockAsIfConnected(main, test::ReadFixture("envs_vx200.bin"));
        emit popup->aboutToShow();
        for (int id : advanced) EXPECT_TRUE(enabled(id)) << id;
        // A serial gateway has no console.
        GatewayDeviceFlag = 1;
        emit popup->aboutToShow();
        GatewayDeviceFlag = 0;
        for (int id : advanced) EXPECT_EQ(enabled(id), id != CmxBeaconDlg::kConsole) << id;
        main.SendMessage(WM_CLEAR_DEVICE);
        main.SendMessage(platform::WM_INITMENU);
        for (int id : advanced) EXPECT_FALSE(enabled(id)) << id;
    });
}

// A device's restart or loss, by who is listening: the open tool window, Save's expected
// restart, or nobody. Codes other than 152 and 202 without a connect running are dropped.
TEST(MainDialog, LostConnectionsGoToTheOpenWindowOrClearTheDevice) {
    test::ConfigHome home;
    struct Case {
        const char* name;
        int code;
        bool child;
        bool expect;
        std::vector<QString> boxes;
        bool cleared;
    };
    const Case cases[] = {
        {"USB gone", DEVSTAT_USB_REMOVED, false, false, {test::String(133)}, true},
        {"secure link closed", DEVSTAT_WSS_CLOSED, false, false, {}, true},
        {"restart after Save", DEVSTAT_WSS_CLOSED, false, true, {}, false},
        {"USB restart after Save", DEVSTAT_USB_REMOVED, false, true, {}, true},
        {"tool window open", DEVSTAT_USB_REMOVED, true, false, {}, true},
        {"other code, nobody waiting", DEVSTAT_LOGIN_FAILED, false, false, {}, false},
        {"other code, tool window open", DEVSTAT_ACCESS_DENIED, true, false, {}, false},
    };
    for (const Case& c : cases) {
        ScopedModalScript script;
        ScopedMessageBoxAnswers answers;
        RecordingWindow child;
        RunMainDialog(script, [&](CmxBeaconDlg& main) {
            test::LoadBlockAsIfConnected(main, test::ReadFixture("envs_vx200.bin"));
            main.m_bExpectDisconnect = c.expect ? 1 : 0;
            if (c.child) main.m_pModalChild = &child;
            EXPECT_EQ(main.SendMessage(WM_DEVICE_STATUS, static_cast<platform::WPARAM>(c.code)), 1);
            main.m_pModalChild = nullptr;
            EXPECT_EQ(main.m_tabSettings->isVisible(), !c.cleared) << c.name;
            EXPECT_EQ(main.m_bExpectDisconnect, 0) << c.name;
        });
        EXPECT_EQ(test::Texts(answers), c.boxes) << c.name;
        const bool childHeard =
            c.child && (c.code == DEVSTAT_USB_REMOVED || c.code == DEVSTAT_WSS_CLOSED);
        ASSERT_EQ(child.received.size(), childHeard ? 1u : 0u) << c.name;
        if (childHeard) {
            EXPECT_EQ(child.received[0].wParam, static_cast<platform::WPARAM>(c.code));
        }
    }
}

TEST(MainDialog, DeviceTextsReachTheOpenToolWindowWithTheirKind) {
    test::ConfigHome home;
    ScopedModalScript script;
    RecordingWindow child;
    RunMainDialog(script, [&](CmxBeaconDlg& main) {
        const char* output = "boot ok";
        main.SendMessage(WM_DEVICE_OUTPUT, reinterpret_cast<platform::WPARAM>(output));  // dropped
        main.m_pModalChild = &child;
        const char* texts[] = {"out", "log", "reply"};
        const platform::UINT messages[] = {WM_DEVICE_OUTPUT, WM_FIRMWARE_LOG, WM_CONSOLE_TEXT};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(main.SendMessage(messages[i], reinterpret_cast<platform::WPARAM>(texts[i])),
                      1);
        }
        main.m_pModalChild = nullptr;
    });
    ASSERT_EQ(child.received.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(child.received[static_cast<size_t>(i)].lParam, i + 1);
    EXPECT_EQ(child.texts, (std::vector<std::string>{"out", "log", "reply"}));
}

// A refusing page ends Save and Export before anything else happens: no reconnect (which would
// ask for a login here), no file.
TEST(MainDialog, ARefusingPageEndsSaveAndExport) {
    test::ConfigHome home;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.vxk"));
    ScopedModalScript script;
    ScopedMessageBoxAnswers answers;
    ScopedFileDialogAnswers files({path});
    RecordingWindow refusing(134);
    refusing.saveAnswer = 0;
    RunMainDialog(script, [&](CmxBeaconDlg& main) {
        test::LoadBlockAsIfConnected(main, test::ReadFixture("envs_vx200.bin"));
        main.m_nDeviceKind = DEVICE_REMOTE;
        main.m_listPages.insert(1, &refusing);
        main.ClickButton(CmxBeaconDlg::kSave);
        main.SendMessage(WM_SAVE_SETTINGS);  // as the General page sends it
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kExportSettings)->trigger();
        main.m_listPages.removeAll(&refusing);
    });
    ASSERT_EQ(refusing.received.size(), 3u);
    EXPECT_EQ(refusing.received[0].wParam, 0u);
    EXPECT_EQ(refusing.received[2].wParam, 1u);  // Export
    EXPECT_TRUE(answers.Calls().empty());
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
    EXPECT_FALSE(QFile::exists(path));
}

// Export writes the block as read with the pages' values encoded, exactly its length, readable
// by its owner only: it holds the WLAN key and the 802.1X password.
TEST(MainDialog, ExportWritesTheWholeBlockForItsOwnerOnly) {
    test::ConfigHome home;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.vxk"));
    const QString blocked = dir.filePath(QStringLiteral("missing/unit.vxk"));
    ScopedModalScript script;
    ScopedMessageBoxAnswers answers;
    ScopedFileDialogAnswers files({path, blocked, std::nullopt});
    QByteArray block = test::ReadFixture("envs_vx200.bin");
    RunMainDialog(script, [&](CmxBeaconDlg& main) {
        test::LoadBlockAsIfConnected(main, block);
        // The comment reaches the record through the General page's save step.
        main.m_dlgGeneral.Item<QLineEdit>(CDlgGeneral::kComment)->setText("Edited on the page");
        for (int i = 0; i < 3; ++i)
            platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kExportSettings)->trigger();
        block = QByteArray(reinterpret_cast<const char*>(main.m_pENVSBuffer.get()), block.size());
    });
    ASSERT_EQ(files.Requests().size(), 3u);
    EXPECT_TRUE(files.Requests()[0].save);
    EXPECT_EQ(files.Requests()[0].filter, QStringLiteral("vxk file(*.vxk)|*.vxk||"));
    EXPECT_EQ(files.Requests()[0].defaultExtension, QStringLiteral("vxk"));
    // Only the written file is reported; the one that could not be created is not.
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), block);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ENVSInfo info{};
    ASSERT_EQ(DecodeENVS(block.constData(), &info), ENVS_OK);
    EXPECT_STREQ(info.comment, "Edited on the page");
}

// Import takes a file of the same product into the block and the pages; anything else is
// refused with 134 before the library reads it, and the block stays as it was.
TEST(MainDialog, ImportTakesOnlyAWholeFileOfTheSameProduct) {
    test::ConfigHome home;
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    };
    const QByteArray device = test::ReadFixture("envs_vx200.bin");
    const QByteArray exported = test::ReadFixture("envs_vx200_export.bin");
    QByteArray claimsMore = exported;
    claimsMore.chop(40);  // the header still claims the whole length
    QByteArray badCrc = exported;
    badCrc[40] = static_cast<char>(badCrc[40] ^ 0x55);  // inside the first item's value
    struct Case {
        const char* name;
        QString path;
        int result;
        QString box;
    };
    const Case cases[] = {
        {"missing file", dir.filePath(QStringLiteral("none.vxk")), 0,
         QStringLiteral("File could not be opened")},
        {"other product", write("gw.vxk", test::ReadFixture("envs_gw410.bin")), 0,
         test::String(134)},
        {"shorter than a header", write("short.vxk", exported.left(10)), 0, test::String(134)},
        {"header claims more", write("cut.vxk", claimsMore), 0, test::String(134)},
        {"larger than a block", write("big.vxk", exported + QByteArray(0x40000, '\0')), 0,
         test::String(134)},
        {"damaged item", write("crc.vxk", badCrc), 0, test::String(134)},
        {"same product", write("ok.vxk", exported), 1, QString()},
    };
    for (const Case& c : cases) {
        ScopedModalScript script;
        ScopedMessageBoxAnswers answers;
        RunMainDialog(script, [&](CmxBeaconDlg& main) {
            test::LoadBlockAsIfConnected(main, device);
            EXPECT_EQ(main.ImportSettingsFile(c.path), c.result) << c.name;
            const QByteArray after(reinterpret_cast<const char*>(main.m_pENVSBuffer.get()),
                                   device.size());
            if (c.result == 0) {
                EXPECT_EQ(after, device) << c.name;
                EXPECT_STREQ(main.m_Settings.comment, "Lab bench unit") << c.name;
            } else {
                EXPECT_STREQ(main.m_Settings.comment, "Imported unit");
                EXPECT_EQ(std::string(main.m_Settings.ssid, 6), "office");
                EXPECT_TRUE(main.m_dlgNetwork.isVisible());  // the shown page again
            }
        });
        EXPECT_EQ(test::Texts(answers),
                  c.box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.box})
            << c.name;
    }
}

// A file whose items only partly match the device's block: the block ends as make_blocks.py
// builds it with just the matching values changed (fresh CRCs, same layout); the comment of
// another length, the setting of another size and the item the device lacks leave it alone.
TEST(MainDialog, ImportReplacesOnlyTheItemsThatMatchTheDevicesBlock) {
    test::ConfigHome home;
    const QByteArray device = test::ReadFixture("envs_vx200.bin");
    const QByteArray expected = test::ReadFixture("envs_vx200_after_partial.bin");
    ASSERT_EQ(device.size(), expected.size());
    ScopedModalScript script;
    ScopedMessageBoxAnswers answers;
    RunMainDialog(script, [&](CmxBeaconDlg& main) {
        test::LoadBlockAsIfConnected(main, device);
        ASSERT_EQ(main.ImportSettingsFile(test::Fixture("envs_vx200_partial.bin")), 1);
        const auto* buffer = reinterpret_cast<const char*>(main.m_pENVSBuffer.get());
        EXPECT_EQ(QByteArray(buffer, expected.size()), expected);
        EXPECT_EQ(QByteArray(buffer + expected.size(), 64), QByteArray(64, '\0'));
        EXPECT_STREQ(main.m_Settings.comment, "Lab bench unit");
        EXPECT_EQ(main.m_Settings.ipv4Address, 0x0708090Au);  // 10.9.8.7 as stored
    });
    EXPECT_TRUE(answers.Calls().empty());
}

TEST(MainDialog, RebootWithoutAConnectionSaysSo) {
    test::ConfigHome home;
    ScopedModalScript script;
    ScopedMessageBoxAnswers answers;
    RunMainDialog(script, [](CmxBeaconDlg& main) {
        main.m_nDeviceKind = DEVICE_USB;  // a USB device whose port is closed
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kReboot)->trigger();
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(112)});
}

}  // namespace
}  // namespace mxbeacon
