// The firmware change as a user runs it: the main window connected to the vexor-devsim program
// over secure WebSocket on loopback, Firmware change from its menu, a manual upgrade of a package
// file, the device's restart, the 15-s wait on the fake clock, 148, and the device served again
// after its restart delay.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "app/dlg_upgrade_pkg.h"
#include "app/dlg_wait.h"
#include "app/login_cache.h"
#include "platform/core/event_wait.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/menu.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/firmware/package_fixture.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::FakeClock;
using platform::LRESULT;
using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;
using Dlg = CDlgUpgradePKG;

constexpr int kLimitMs = 60000;
constexpr int kRestartDelayMs = 1500;
constexpr char kMac[] = "00:11:22:aa:bb:cc";

QByteArray Bytes(const fixture::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

class FirmwareChangeEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        FreeLoginCache();
        AddDefaultLogin(kMac, "admin", "admin");
    }
    void TearDown() override { FreeLoginCache(); }

    // A package file of `info` with a firmware section behind it.
    QString WritePackage(const std::string& info) {
        fixture::PackageSpec p;
        p.units = 3;
        p.info = info;
        fixture::FirmwareSpec f;
        f.bodyUnits = 40;
        package = Bytes(fixture::BuildPackage(p, nullptr).bytes);
        firmware = Bytes(fixture::BuildFirmware(f, nullptr).bytes);
        const QString path = dir.filePath(QStringLiteral("update.vxk"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(package + firmware);
        return path;
    }
    int StartDevice(const QStringList& extra) {
        const int port = device.Start(
            QStringList{"--product", "VX-200", "--mac", kMac, "--settings",
                        test::Fixture("identity_settings.txt"), "--area",
                        "3/2/1=" + test::Fixture("envs_vx200.bin"), "--area",
                        "3/2/6=" + test::Fixture("appenv_vx200.bin"), "--restart-delay",
                        QString::number(kRestartDelayMs), "--dfu-out", dir.path()} +
            extra);
        EXPECT_GT(port, 0) << device.Log();
        return port;
    }
    static LRESULT Connect(CmxBeaconDlg& main, int port) {
        _NETWORK r{};
        r.secure = 1;
        r.port = port;
        std::strcpy(r.ip, "127.0.0.1");
        std::strcpy(r.path, "vexor");
        std::strcpy(r.device, "VX-200");
        std::strcpy(r.eui, kMac);
        return main.SendMessage(WM_CONNECT_NETWORK, reinterpret_cast<platform::WPARAM>(&r), 0);
    }
    QByteArray Saved(const char* name) const {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Fake time passes in small steps with the network handled in between until `done` holds;
    // false after ten seconds of real time.
    bool Until(const std::function<bool()>& done) {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > 10000) return false;
            platform::WaitWhile([] { return true; }, 5);
            clock->Advance(50);
        }
        return true;
    }

    test::ConfigHome home;
    QTemporaryDir dir;
    test::DevsimWss device;
    QByteArray package;
    QByteArray firmware;
    std::unique_ptr<FakeClock> clock;
};

TEST_F(FirmwareChangeEndToEnd, ManualUpgradeFromTheMenuWaitsForTheRestart) {
    const int port = StartDevice({"--pkgware-info", "Prod,1.2.3", "--dfu-version", "2.1"});
    const QString path = WritePackage("Prod,1.2.4");
    ScopedModalScript script(kLimitMs);
    ScopedMessageBoxAnswers answers({platform::IDYES});
    platform::ScopedFileDialogAnswers files({path});
    CmxBeaconDlg* mainSeen = nullptr;
    script.When(CDlgWait::kTemplate, [](Dialog&) {});  // the first connect runs on its own
    script.When(CDlgWait::kTemplate, [&](Dialog& d) {  // the command's reconnect
        EXPECT_TRUE(Until([&] { return !d.isVisible(); }));
    });
    script.When(Dlg::kTemplate, [&](Dialog& d) {
        EXPECT_EQ(mainSeen->m_pModalChild, &d);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kInfo), QStringLiteral("Pkgware : Prod,1.2.3"));
        d.ClickButton(Dlg::kManual);
        d.ClickButton(Dlg::kSelectFile);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kPath), path);
        d.ClickButton(Dlg::kUpgrade);  // the question is answered Yes
        // The transfer, the device's restart, and the dialog's end.
        EXPECT_TRUE(Until([&] { return !d.isVisible(); })) << device.Log();
    });
    script.When(CDlgWait::kTemplate, [&](Dialog& d) {
        auto& wait = static_cast<CDlgWait&>(d);
        EXPECT_EQ(wait.m_nMode, WAIT_FIRMWARE);
        clock->Advance(15000);
        EXPECT_TRUE(d.isVisible());
        clock->Advance(1000);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(answers.Calls().size() == 1u) << "148 only after the wait";
    });
    std::vector<QString> changeBoxes;
    std::vector<QString> reconnectBoxes;
    test::RunMainDialog(script, [&](CmxBeaconDlg& main) {
        mainSeen = &main;
        ASSERT_EQ(Connect(main, port), 1);
        clock = std::make_unique<FakeClock>();
        platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kFirmwareChange)->trigger();
        EXPECT_EQ(main.m_pModalChild, nullptr);
        EXPECT_EQ(GetConnectType(), CONNECT_NONE);
        changeBoxes = test::Texts(answers);
        clock.reset();

        // The restarted device refuses connections for its delay, then serves again.
        QElapsedTimer away;
        away.start();
        EXPECT_EQ(Connect(main, port), 0);
        LRESULT connected = 0;
        while (away.elapsed() < 10000 && (connected = Connect(main, port)) != 1) {
            platform::WaitWhile([] { return true; }, 100);
        }
        EXPECT_EQ(connected, 1);
        EXPECT_GE(away.elapsed(), kRestartDelayMs / 2);
        main.DisconnectDevice();
        const std::vector<QString> all = test::Texts(answers);
        reconnectBoxes.assign(all.begin() + static_cast<long>(changeBoxes.size()), all.end());
    });
    EXPECT_EQ(changeBoxes,
              (std::vector<QString>{test::String(137) + QStringLiteral("\r\n(p123 -> p124)"),
                                    test::String(148)}));
    ASSERT_FALSE(reconnectBoxes.empty());
    EXPECT_EQ(reconnectBoxes, std::vector<QString>(reconnectBoxes.size(), test::String(112)));
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
    // Both sections arrived byte for byte.
    EXPECT_EQ(Saved("qkfs.bin"), package);
    EXPECT_EQ(Saved("firm.bin"), firmware);
}

}  // namespace
}  // namespace mxbeacon
