// The main dialog against the simulated device over secure WebSocket on loopback: connects and
// their messages, the silent reconnect of the commands, Save, Reboot, and the tool windows'
// wrapping. Boxes, the login dialog and the stand-in windows are answered by the test hooks.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <map>

#include "app/dlg_console.h"
#include "app/dlg_status.h"
#include "app/dlg_upgrade_pkg.h"
#include "app/dlg_wait.h"
#include "app/login_cache.h"
#include "platform/core/event_wait.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "settings/gateway/gateway_tree.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "shared/dlg_login.h"
#include "shared/gateway/gateway_blocks.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::LRESULT;
using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using test::AnswerLogin;
using test::Fixture;

constexpr char kMac[] = "00:11:22:aa:bb:cc";

// A VX-200 with Ethernet, WLAN and a package, its settings blocks served and kept.
QStringList DeviceArgs(const QString& envsOut) {
    return {"--product",  "VX-200",
            "--mac",      kMac,
            "--settings", Fixture("identity_settings.txt"),
            "--area",     "3/2/1=" + Fixture("envs_vx200.bin"),
            "--area",     "3/2/6=" + Fixture("appenv_vx200.bin"),
            "--envs-out", envsOut};
}

_NETWORK Record(int port, bool lan) {
    _NETWORK r{};
    r.secure = 1;
    r.port = port;
    std::strcpy(r.ip, "127.0.0.1");
    std::strcpy(r.path, "vexor");
    std::strcpy(r.device, "VX-200");
    if (lan) std::strcpy(r.eui, kMac);
    return r;
}

// Answers the login dialog with these texts, or cancels it when `id` is null.

class ConnectionFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        FreeLoginCache();
        envsOut = dir.filePath(QStringLiteral("envs-out.bin"));
    }
    void TearDown() override { FreeLoginCache(); }

    int StartDevice(const QStringList& extra = {}) {
        const int port = device.Start(extra + DeviceArgs(envsOut));  // the first area given wins
        EXPECT_GT(port, 0) << device.Log();
        return port;
    }
    // Connects a LAN record through the main dialog's own message.
    static LRESULT Connect(CmxBeaconDlg& main, const _NETWORK& record, bool silent = false) {
        return main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&record),
                                silent ? 1 : 0);
    }
    QByteArray StoredBlock() const {
        QFile f(envsOut);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::ConfigHome home;
    QTemporaryDir dir;
    QString envsOut;
    test::DevsimWss device;
};

struct ConnectCase {
    const char* name;
    QStringList deviceArgs;  // null port: nobody listens
    bool listening;
    bool lan;
    const char* cacheId;  // LAN records: the cache entry, none when null
    const char* cachePassword;
    std::function<void(Dialog&)> login;  // typed addresses: the login dialog's answer
    LRESULT result;
    std::vector<QString> boxes;
};

TEST_F(ConnectionFlow, ConnectsAndTheirMessages) {
    const ConnectCase cases[] = {
        {"LAN record with its cached login", {}, true, true, "admin", "admin", nullptr, 1, {}},
        // The key of the link is made for the wrong password too; the device's login refuses it.
        {"wrong password",
         {"--user", "admin=wrong", "--login", "admin=admin"},
         true,
         true,
         "admin",
         "wrong",
         nullptr,
         -1,
         {test::String(111)}},
        {"access refused",
         {"--alert", "0x50"},
         true,
         true,
         "admin",
         "admin",
         nullptr,
         0,
         {test::String(110)}},
        {"nobody listening", {}, false, true, "admin", "admin", nullptr, 0, {test::String(112)}},
        // The 44th device message falls into the settings block's read, after identify.
        {"link dropped while the blocks are read",
         {"--close-after-messages", "44"},
         true,
         true,
         "admin",
         "admin",
         nullptr,
         0,
         {test::String(112)}},
        {"LAN record never logged in", {}, true, true, nullptr, nullptr, nullptr, 0, {}},
        {"typed address", {}, true, false, nullptr, nullptr, AnswerLogin("admin", "admin"), 1, {}},
        {"typed address, login cancelled",
         {},
         true,
         false,
         nullptr,
         nullptr,
         AnswerLogin(nullptr, nullptr),
         0,
         {}},
        {"typed address, empty password",
         {},
         true,
         false,
         nullptr,
         nullptr,
         AnswerLogin("admin", ""),
         0,
         {}},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreeLoginCache();
        const int port = c.listening ? StartDevice(c.deviceArgs) : test::ClosedPort();
        const _NETWORK record = Record(port, c.lan);
        if (c.cacheId) AddDefaultLogin(kMac, c.cacheId, c.cachePassword);
        ScopedModalScript script(test::kConnectScriptLimitMs);
        if (c.login) script.When(CDlgLogin::kTemplate, c.login);
        ScopedMessageBoxAnswers answers;
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            EXPECT_EQ(Connect(main, record), c.result);
            EXPECT_EQ(GetConnectType(), CONNECT_NONE);  // loaded and closed, or failed
            EXPECT_EQ(main.m_pWaitDlg, nullptr);
            const bool loaded = c.result == 1;
            EXPECT_EQ(main.m_tabSettings->isVisible(), loaded);
            if (loaded) {
                EXPECT_EQ(main.m_nDeviceKind, c.lan ? DEVICE_LAN : DEVICE_REMOTE);
                EXPECT_STREQ(main.m_szProductName, "VX-200");
                EXPECT_EQ(main.m_tabSettings->Bar()->count(), 4);  // the device has WLAN
                EXPECT_STREQ(main.m_Settings.comment, "Lab bench unit");
                EXPECT_NE(DeviceIdentity.host[0], '\0');
                EXPECT_EQ(std::string(DeviceIdentity.clientId).size(), 19u);
                main.SendMessage(platform::WM_INITMENU);
                EXPECT_TRUE(
                    platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kReboot)->isEnabled());
            } else {
                EXPECT_STREQ(main.m_szProductName, "");
                EXPECT_EQ(main.m_nDeviceKind, DEVICE_NONE);
            }
        });
        EXPECT_EQ(test::Texts(answers), c.boxes);
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_EQ(script.TimedOut(), 0);
        device.Stop();
    }
}

// The commands reconnect without reading the blocks again: edits on the pages survive, and a
// typed address asks for its login again, preset with the last one.
TEST_F(ConnectionFlow, SilentReconnectKeepsTheEdits) {
    const int port = StartDevice();
    ScopedModalScript script(test::kConnectScriptLimitMs);
    script.When(CDlgLogin::kTemplate, AnswerLogin("admin", "admin"));
    script.When(CDlgLogin::kTemplate, [](Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CDlgLogin::kID), QStringLiteral("admin"));
        EXPECT_EQ(d.GetDlgItemText(CDlgLogin::kPassword), QStringLiteral("admin"));
        d.ClickButton(platform::IDOK);
    });
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        const _NETWORK record = Record(port, false);
        ASSERT_EQ(Connect(main, record), 1);
        std::strcpy(main.m_Settings.comment, "edited");
        EXPECT_EQ(main.SendMessage(WM_ENSURE_CONNECTION), DEVICE_REMOTE);
        EXPECT_EQ(GetConnectType(), CONNECT_WSS);  // open for the command
        EXPECT_STREQ(main.m_Settings.comment, "edited");
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        main.SendMessage(WM_DISCONNECT, 0);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        main.SendMessage(WM_DISCONNECT, 1);
        EXPECT_FALSE(main.m_tabSettings->isVisible());
    });
    EXPECT_TRUE(answers.Calls().empty());
    EXPECT_EQ(script.Pending(), 0u);
}

// A new connect while one is open asks first; No keeps the connection and the shown device.
TEST_F(ConnectionFlow, ANewConnectAsksBeforeDroppingTheOpenOne) {
    const int port = StartDevice();
    AddDefaultLogin(kMac, "admin", "admin");
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers({platform::IDNO});
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        const _NETWORK record = Record(port, true);
        ASSERT_EQ(Connect(main, record), 1);
        ASSERT_EQ(main.SendMessage(WM_ENSURE_CONNECTION), DEVICE_LAN);
        EXPECT_EQ(Connect(main, record), 0);
        EXPECT_EQ(GetConnectType(), CONNECT_WSS);
        EXPECT_TRUE(main.m_tabSettings->isVisible());
        main.DisconnectDevice();
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(108)});
}

// Save writes the imported values to the device, which keeps them; the restart that follows is
// expected and the pages stay. A refused write keeps pages and edits, and nothing restarts.
TEST_F(ConnectionFlow, SaveWritesTheImportedValuesOrSaysItCouldNot) {
    for (const bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refused" : "kept");
        QFile::remove(envsOut);
        const int port = StartDevice(refuse ? QStringList{"--refuse-envs"} : QStringList{});
        FreeLoginCache();
        AddDefaultLogin(kMac, "admin", "admin");
        ScopedModalScript script(test::kConnectScriptLimitMs);
        ScopedMessageBoxAnswers answers;
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            ASSERT_EQ(Connect(main, Record(port, true)), 1);
            ASSERT_EQ(main.ImportSettingsFile(Fixture("envs_vx200_export.bin")), 1);
            main.ClickButton(CmxBeaconDlg::kSave);
            // The restart closes the link; the settings stay shown.
            platform::WaitWhile([] { return GetConnectType() != CONNECT_NONE; }, 5000);
            EXPECT_EQ(GetConnectType(), CONNECT_NONE);
            EXPECT_TRUE(main.m_tabSettings->isVisible());
            EXPECT_STREQ(main.m_Settings.comment, "Imported unit");
        });
        const QByteArray stored = StoredBlock();
        if (refuse) {
            EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(164)});
            EXPECT_TRUE(stored.isEmpty());
            continue;
        }
        EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
        ENVSInfo info{};
        ASSERT_EQ(DecodeENVS(stored.constData(), &info), ENVS_OK);  // every CRC sound
        EXPECT_STREQ(info.comment, "Imported unit");
        EXPECT_EQ(std::string(info.ssid, 6), "office");
        EXPECT_EQ(info.ipv4Address, 0x1400000Au);  // 10.0.0.20 as stored
        device.Stop();
    }
}

// Offsets of the items of a sound block by type and sub, walked by their lengths alone.
std::map<std::pair<int, int>, std::pair<int, int>> ItemsOf(const QByteArray& block) {
    auto le16 = [&](int at) {
        return static_cast<std::uint8_t>(block[at]) | static_cast<std::uint8_t>(block[at + 1]) << 8;
    };
    std::map<std::pair<int, int>, std::pair<int, int>> items;  // (type, sub) -> (offset, length)
    for (int at = 16; at + 4 <= block.size() && at < le16(4) && le16(at + 2) > 0;
         at += le16(at + 2)) {
        items[{static_cast<std::uint8_t>(block[at]), static_cast<std::uint8_t>(block[at + 1])}] = {
            at, le16(at + 2)};
    }
    return items;
}

// A serial gateway's table entries, edited as its General page and port dialog edit them, reach
// the device's block with Save: in their own items, with sound CRCs (the simulator keeps only a
// sound block), the slot tails and every other byte as the device had them.
TEST_F(ConnectionFlow, SaveWritesAGatewaysEditedEntriesIntoTheDevicesBlock) {
    const QByteArray original = test::ReadFixture("envs_mgx7016.bin");
    const int port = device.Start({"--product", "MGX-7016", "--mac", kMac, "--settings",
                                   Fixture("identity_settings.txt"), "--area",
                                   "3/2/1=" + Fixture("envs_mgx7016.bin"), "--envs-out", envsOut});
    ASSERT_GT(port, 0) << device.Log();
    AddDefaultLogin(kMac, "admin", "admin");
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        ASSERT_EQ(Connect(main, Record(port, true)), 1);
        ASSERT_EQ(GatewayPortCount, 16);
        TTYPortRecord& third = GatewayPortTable[3];
        third.baud = 921600;
        third.lineFormat = 2 << 5 | 3 << 2 | 2;  // odd parity, 8 data bits, 2 stop bits
        third.tcpPort = 5003;
        std::memset(third.description, 0, sizeof third.description);
        std::strcpy(third.description, "Edited line");
        TTYPortRecord& last = GatewayPortTable[15];
        std::strcpy(last.description, "Port 16 edited");
        // The empty access-control entry gets an address, and SSH another port, in the
        // General page's rows, which its save stores into the tables.
        PropTreeModel& tree = main.m_dlgGeneral.Tree();
        static_cast<CPropTreeItemEdit*>(GatewayTreeRow(tree, kGatewayRowAllow0 + 2))->valueText =
            QStringLiteral("10.1.2.3");
        GatewayTreeRow(tree, kGatewayRowTcpPort)->SetValue(2022);
        main.ClickButton(CmxBeaconDlg::kSave);
        platform::WaitWhile([] { return GetConnectType() != CONNECT_NONE; }, 5000);
        EXPECT_TRUE(main.m_tabSettings->isVisible());
    });
    FreeGatewayPorts();
    GatewayDeviceFlag = 0;
    ASSERT_EQ(test::Texts(answers), std::vector<QString>{test::String(131)});
    const QByteArray stored = StoredBlock();
    ASSERT_EQ(stored.size(), original.size());
    ENVSInfo info{};
    EXPECT_EQ(DecodeENVS(stored.constData(), &info), ENVS_OK);

    const auto items = ItemsOf(original);
    ASSERT_EQ(ItemsOf(stored), items);
    auto value = [&](const QByteArray& block, int type, int sub, int at, int size) {
        return block.mid(items.at({type, sub}).first + 4 + at, size);
    };
    auto le = [](std::initializer_list<int> bytes) {
        QByteArray b;
        for (int x : bytes) b.append(static_cast<char>(x));
        return b;
    };
    // Port 3 in the serial item: 921600 = 0x0E1000, the new line format, flow and the carried
    // bytes as they were.
    EXPECT_EQ(value(stored, 0x93, 0x10, 24, 6), le({0x00, 0x10, 0x0E, 0x00, 0x4E, 0x00}));
    EXPECT_EQ(value(stored, 0x93, 0x10, 30, 2), value(original, 0x93, 0x10, 30, 2));
    EXPECT_EQ(value(stored, 0x93, 0x11, 26, 2), le({0x8B, 0x13}));  // 5003
    EXPECT_EQ(value(stored, 0x93, 0x12, 96, 30), QByteArray("Edited line").leftJustified(30, '\0'));
    EXPECT_EQ(value(stored, 0x93, 0x12, 480, 14), QByteArray("Port 16 edited"));
    EXPECT_EQ(value(stored, 0x93, 0x13, 16, 8), le({0x12, 32, 0x5A, 0x5B, 10, 1, 2, 3}));
    EXPECT_EQ(value(stored, 0x0D, 0x03, 0, 4), le({0x01, 0x02, 0xE6, 0x07}));  // port 2022

    // Everything else, the 32-byte slots' last two bytes included, is the device's.
    QByteArray masked = stored;
    auto keep = [&](int type, int sub, int at, int size) {
        const int from = items.at({type, sub}).first + 4 + at;
        masked.replace(from, size, original.mid(from, size));
    };
    keep(0x93, 0x10, 24, 6);
    keep(0x93, 0x11, 26, 2);
    keep(0x93, 0x12, 96, 30);
    keep(0x93, 0x12, 480, 30);
    keep(0x93, 0x13, 16, 8);
    keep(0x0D, 0x03, 2, 2);
    for (const auto& item : items) {  // the CRCs of the items written
        const auto [at, length] = item.second;
        masked.replace(at + length - 2, 2, original.mid(at + length - 2, 2));
    }
    EXPECT_EQ(masked, original);
}

TEST_F(ConnectionFlow, RebootClearsTheDeviceOrKeepsItClosed) {
    for (const int answer : {platform::IDYES, platform::IDNO}) {
        const int port = StartDevice();
        FreeLoginCache();
        AddDefaultLogin(kMac, "admin", "admin");
        ScopedModalScript script(test::kConnectScriptLimitMs);
        ScopedMessageBoxAnswers answers({answer});
        test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
            ASSERT_EQ(Connect(main, Record(port, true)), 1);
            platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kReboot)->trigger();
            platform::WaitWhile([] { return GetConnectType() != CONNECT_NONE; }, 5000);
            EXPECT_EQ(GetConnectType(), CONNECT_NONE);
            // Yes: the restart is a lost connection and clears the settings; No: closed only.
            EXPECT_EQ(main.m_tabSettings->isVisible(), answer == platform::IDNO);
        });
        EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(158)});
        device.Stop();
    }
}

// The tool windows run with the device connected, are told of device states while open, and
// the link is closed afterwards. A finished firmware change waits 15 s for the restart.
TEST_F(ConnectionFlow, ToolWindowsRunConnectedAndTheFirmwareChangeWaitsForTheRestart) {
    const int port = StartDevice();
    AddDefaultLogin(kMac, "admin", "admin");
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers;
    std::unique_ptr<platform::FakeClock> clock;
    CmxBeaconDlg* mainSeen = nullptr;
    auto inspect = [&](int expectTemplate) {
        return [&, expectTemplate](Dialog& d) {
            ASSERT_NE(mainSeen, nullptr);
            EXPECT_EQ(mainSeen->m_pModalChild, &d);
            EXPECT_EQ(GetConnectType(), CONNECT_WSS);
            EXPECT_EQ(d.TemplateId(), expectTemplate);
            d.EndDialog(platform::IDCANCEL);
        };
    };
    script.When(CDlgStatus::kTemplate, inspect(CDlgStatus::kTemplate));
    script.When(CDlgConsole::kTemplate, inspect(CDlgConsole::kTemplate));
    script.When(CDlgUpgradePKG::kTemplate, [&](Dialog& d) {
        auto& upgrade = static_cast<CDlgUpgradePKG&>(d);
        EXPECT_EQ(upgrade.locatorKey, QStringLiteral("VX-200"));
        clock = std::make_unique<platform::FakeClock>();
        upgrade.result = 0;  // the change ran to its end
        d.EndDialog(platform::IDOK);
    });
    // The first connect and the reconnects of the three commands run on their own.
    for (int i = 0; i < 4; ++i) script.When(CDlgWait::kTemplate, [](Dialog&) {});
    script.When(CDlgWait::kTemplate, [&](Dialog& d) {
        auto& wait = static_cast<CDlgWait&>(d);
        ASSERT_EQ(wait.m_nMode, WAIT_FIRMWARE);
        ASSERT_NE(clock, nullptr);
        clock->Advance(15000);
        EXPECT_TRUE(d.isVisible());  // the bar is full; a second more
        EXPECT_EQ(wait.m_progress->value(), 150);
        clock->Advance(1000);
        EXPECT_FALSE(d.isVisible());
    });
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        mainSeen = &main;
        ASSERT_EQ(Connect(main, Record(port, true)), 1);
        main.ClickButton(CmxBeaconDlg::kStatus);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kConsole)->trigger();
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kFirmwareChange)->trigger();
        EXPECT_EQ(main.m_pModalChild, nullptr);
    });
    clock.reset();
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(148)});
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
}

// A device that accepts the connection and then says nothing: the wait ends after 30 s with 112
// instead of staying open.
TEST_F(ConnectionFlow, ASilentDeviceEndsTheWaitAfterThirtySeconds) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    AddDefaultLogin(kMac, "admin", "admin");
    ScopedModalScript script(test::kConnectScriptLimitMs);
    ScopedMessageBoxAnswers answers;
    platform::FakeClock clock;
    script.When(CDlgWait::kTemplate, [&](Dialog& d) {
        clock.Advance(100);  // the connect starts
        platform::WaitWhile([&] { return !silent.hasPendingConnections(); }, 5000);
        clock.Advance(29800);
        EXPECT_TRUE(d.isVisible());
        clock.Advance(200);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(static_cast<CDlgWait&>(d).m_bTimedOut);
    });
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        EXPECT_EQ(Connect(main, Record(silent.serverPort(), true)), 0);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
    });
    EXPECT_EQ(test::Texts(answers), std::vector<QString>{test::String(112)});
}

}  // namespace
}  // namespace mxbeacon
