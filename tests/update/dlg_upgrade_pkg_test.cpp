// The Firmware Upgrade dialog hosted as the main dialog would host it, against the simulated
// device over secure WebSocket: the device drops the link when it restarts after the update,
// and the host passes the end of the link on as WM_CHILD_STATUS. Online packages come from a
// local HTTPS server.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/dlg_upgrade_pkg.h"
#include "app/update/https_download.h"
#include "app/update/update_server.h"
#include "platform/core/event_wait.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"
#include "tests/devsim/ws_server.h"
#include "tests/firmware/package_fixture.h"
#include "tests/support/usb_test_ports.h"
#include "tests/update/https_test_server.h"
#include "vexorlib.h"

namespace mxbeacon {
namespace {

using namespace platform;
using Dlg = CDlgUpgradePKG;

// The same password is set for the simulated device's PSK user, its identity and the login, so
// both sides agree.
constexpr char kPassword[] = "s3cret";

// Every device status code since SetUp, in order. Connect waits for the first one, and
// TransferAndEnd waits for DEVSTAT_WSS_CLOSED.
std::vector<int> g_statuses;
// The main dialog's part: the end of the link reaches the open firmware dialog.
void OnDeviceStatus(int code) {
    g_statuses.push_back(code);
    // Each code is recorded, but only the two link-end codes are forwarded, and only while a
    // firmware dialog is open.
    if ((code == DEVSTAT_WSS_CLOSED || code == DEVSTAT_USB_REMOVED) && Dlg::Open()) {
        Dlg::Open()->SendMessage(WM_CHILD_STATUS, static_cast<WPARAM>(code), 0);
    }
}

// The package file as written to disk, plus its two sections kept apart so they can be compared
// with what the device received.
struct PackageFile {
    QByteArray bytes;
    fixture::Bytes package;
    fixture::Bytes firmware;
};

// Builds a 3-unit package section that carries info, e.g. Prod,1.2.4, and a firmware with 40 body
// units. The file is the package followed directly by the firmware.
PackageFile MakePackage(const std::string& info) {
    fixture::PackageSpec p;
    p.units = 3;
    p.info = info;
    fixture::FirmwareSpec f;
    f.bodyUnits = 40;
    PackageFile out;
    out.package = fixture::BuildPackage(p, nullptr).bytes;
    out.firmware = fixture::BuildFirmware(f, nullptr).bytes;
    out.bytes = QByteArray(reinterpret_cast<const char*>(out.package.data()),
                           static_cast<qsizetype>(out.package.size())) +
                QByteArray(reinterpret_cast<const char*>(out.firmware.data()),
                           static_cast<qsizetype>(out.firmware.size()));
    return out;
}

QString Text(int id) {
    // An id with no string gives an empty string, so a missing id makes the comparison fail.
    return Resources::Instance().LoadString(id).value_or(QString());
}

// Connects the library to a simulated device. SetUp installs the status callback before any
// connection so no status is missed. TearDown closes whichever link is open, removes the callback
// and stops the server.
class FirmwareDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        g_statuses.clear();
        CallbackDeviceStatus(OnDeviceStatus);
    }
    void TearDown() override {
        // Closing by the current link type means a test that failed halfway still leaves no
        // connection open for the next one.
        if (GetConnectType() == CONNECT_WSS) DisconnectWSS();
        if (GetConnectType() == CONNECT_USB) CloseUSB();
        CallbackDeviceStatus(nullptr);
        if (server) server->Stop();
    }

    // Creates a TLS server that accepts admin with kPassword and fills in the identity the device
    // answers with, including its pkgware info and DFU version. Call this before Connect, which
    // installs the handlers and starts the server.
    devsim::IdentityProfile& MakeDevice(const char* info = "Prod,1.2.3", const char* dfu = "2.1",
                                        devsim::WsFaults faults = {}) {
        devsim::WsServerConfig config;
        config.tls = true;
        config.psk.users = {{"admin", kPassword}};
        config.faults = faults;
        server = std::make_unique<devsim::WsServer>(config);
        auto& profile = server->identity();
        // Taken from the PSK configuration, so the identity and the key setup report the same MCU
        // id.
        profile.mcuId.assign(config.psk.mcu_id.begin(), config.psk.mcu_id.end());
        profile.password = kPassword;
        profile.pkgwareInfo = info;
        profile.dfuVersion = dfu;
        // The largest payload the device takes in one write; one test lowers it so the package
        // needs more writes.
        profile.largestPayload = 1024;
        // An update restarts the device: the link ends once the answer has left.
        profile.restart = [this] { server->device().CloseAfterReply(); };
        return profile;
    }
    // Succeeds only when the first status after connecting is DEVSTAT_WSS_READY, waiting up to 15
    // s for any status at all.
    bool Connect() {
        devsim::InstallIdentityHandlers(server->device(), server->identity());
        std::string error;
        if (!server->Start(&error)) {
            ADD_FAILURE() << error;
            return false;
        }
        if (ConnectWSS("127.0.0.1", "vexor", server->port(), "admin", kPassword) != 0) return false;
        WaitWhile([] { return g_statuses.empty(); }, 15000);
        return !g_statuses.empty() && g_statuses.front() == DEVSTAT_WSS_READY;
    }
    QString WriteFile(const QByteArray& bytes, const QString& name = "pkg.vxk") {
        // Files go into the fixture's temporary directory; writing the same name again replaces
        // the file.
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Runs the dialog with `steps` as the user; returns its result.
    int Run(const std::function<void(Dlg&)>& steps) {
        // The script runs the steps once the dialog with the template id is shown, waiting at most
        // 30000. TimedOut must be 0 afterwards.
        ScopedModalScript script(30000);
        script.When(Dlg::kTemplate, [&](Dialog& d) { steps(static_cast<Dlg&>(d)); });
        Dlg dlg;
        dlg.locatorKey = QStringLiteral("Prod");
        dlg.DoModal();
        EXPECT_EQ(script.TimedOut(), 0);
        // Once the dialog has closed it must no longer be registered, so OnDeviceStatus forwards
        // nothing afterwards.
        EXPECT_EQ(Dlg::Open(), nullptr);
        return dlg.result;
    }
    // After Upgrade was answered: the transfer timer, then the link's end and the end timer.
    void TransferAndEnd(FakeClock& clock, unsigned transferDelayMs, bool expectLinkEnd = true) {
        // Timers move only with the fake clock. Advancing by the transfer delay starts the
        // transfer, the wait lets the device's close arrive as DEVSTAT_WSS_CLOSED, and 200 more
        // fires the timer that ends the dialog.
        clock.Advance(transferDelayMs);
        if (expectLinkEnd) {
            EXPECT_TRUE(WaitWhile(
                [] {
                    return std::find(g_statuses.begin(), g_statuses.end(), DEVSTAT_WSS_CLOSED) ==
                           g_statuses.end();
                },
                10000));
        }
        clock.Advance(200);
    }

    test::ConfigHome home;
    QTemporaryDir dir;
    std::unique_ptr<devsim::WsServer> server;
};

TEST_F(FirmwareDialog, ManualUpgradeSendsBothSectionsAndEndsWhenTheDeviceRestarts) {
    auto& profile = MakeDevice();
    ASSERT_TRUE(Connect());
    const PackageFile file = MakePackage("Prod,1.2.4");
    const QString path = WriteFile(file.bytes);
    // The file dialog returns the written package, and the version question is answered Yes.
    ScopedFileDialogAnswers files({path});
    ScopedMessageBoxAnswers boxes({IDYES});
    FakeClock clock;
    const int result = Run([&](Dlg& d) {
        EXPECT_EQ(d.GetDlgItemText(Dlg::kInfo), "Pkgware : Prod,1.2.3");
        // Online is the starting mode, so the file picker stays hidden until Manual is chosen.
        EXPECT_TRUE(d.IsDlgButtonChecked(Dlg::kOnline));
        EXPECT_FALSE(d.GetDlgItem(Dlg::kSelectFile)->isVisibleTo(&d));
        d.ClickButton(Dlg::kManual);
        EXPECT_TRUE(d.GetDlgItem(Dlg::kSelectFile)->isVisibleTo(&d));
        EXPECT_FALSE(d.GetDlgItem(Dlg::kUpgrade)->isEnabled());  // no file yet
        d.ClickButton(Dlg::kSelectFile);
        EXPECT_EQ(d.GetDlgItemText(Dlg::kPath), path);
        EXPECT_TRUE(d.GetDlgItem(Dlg::kUpgrade)->isEnabled());
        d.ClickButton(Dlg::kUpgrade);
        EXPECT_FALSE(d.GetDlgItem(Dlg::kUpgrade)->isEnabled());
        // 10 is the delay before a manual transfer starts.
        TransferAndEnd(clock, 10);
    });
    // 0 after a finished update, while a failed one ends with -1.
    EXPECT_EQ(result, 0);
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(files.Requests()[0].title, "Select a vxk file");
    EXPECT_TRUE(files.Requests()[0].defaultExtension.isEmpty());
    EXPECT_EQ(files.Requests()[0].filter, "vxk file(*.vxk)|*.vxk||");
    ASSERT_EQ(boxes.Calls().size(), 1u);  // the question only
    // The question shows both versions in short form: 1.2.3 -> 1.2.4 appears as p123 -> p124.
    EXPECT_EQ(boxes.Calls()[0].text, Text(137) + "\r\n(p123 -> p124)");
    EXPECT_EQ(boxes.Calls()[0].flags, MB_YESNO | MB_ICONQUESTION);
    server->Stop();
    // The device received each section byte for byte and applied the update exactly once.
    EXPECT_EQ(profile.dfuQkfs, file.package);
    EXPECT_EQ(profile.dfuFirm, file.firmware);
    EXPECT_EQ(profile.dfuUpdates.size(), 1u);
}

TEST_F(FirmwareDialog, RefusalsSendNothing) {
    struct Case {
        const char* what;
        const char* dfu;
        std::string fileInfo;  // empty: no file chosen
        QByteArray raw;        // a file of these bytes instead
        int answer;
        QString message;
        bool upgradeEnabled;
    };
    // Product mismatches and non-packages get string 150 and leave Upgrade disabled. A DFU version
    // of 1.0, or none, gets 145 but keeps Upgrade enabled. An unchanged version answered No gets
    // 146 and 147.
    const Case cases[] = {
        {"other product", "2.1", "Other,1.0", {}, IDYES, Text(150), false},
        {"package without a product name", "2.1", "1.2.4", {}, IDYES, Text(150), false},
        {"not a package file", "2.1", "", "garbage", IDYES, Text(150), false},
        {"DFU 1.0", "1.0", "Prod,1.2.4", {}, IDYES, Text(145), true},
        {"no DFU version", "", "Prod,1.2.4", {}, IDYES, Text(145), true},
        {"answered No", "2.1", "Prod,1.2.3", {}, IDNO, Text(146) + "\r\n" + Text(147), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& profile = MakeDevice("Prod,1.2.3", c.dfu);
        ASSERT_TRUE(Connect());
        // An empty fileInfo writes the raw bytes instead of a built package.
        const QString path = WriteFile(c.fileInfo.empty() ? c.raw : MakePackage(c.fileInfo).bytes);
        ScopedFileDialogAnswers files({path});
        ScopedMessageBoxAnswers boxes({c.answer});
        FakeClock clock;
        Run([&](Dlg& d) {
            d.ClickButton(Dlg::kManual);
            d.ClickButton(Dlg::kSelectFile);
            d.ClickButton(Dlg::kUpgrade);
            EXPECT_EQ(d.GetDlgItem(Dlg::kUpgrade)->isEnabled(), c.upgradeEnabled);
            // With no timer running, no transfer was scheduled.
            EXPECT_EQ(clock.RunningTimers(), 0u);
            d.EndDialog(IDCANCEL);
        });
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().text, c.message);
        server->Stop();
        EXPECT_EQ(profile.dfuWrites, 0);
        // Each case needs a fresh device and connection, so the fixture is torn down and set up
        // again by hand.
        TearDown();
        SetUp();
    }
}

TEST_F(FirmwareDialog, FilesThatCannotBeReadAreRefusedBeforeReading) {
    MakeDevice();
    ASSERT_TRUE(Connect());
    const QString big = dir.path() + "/big.vxk";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit, sized without writing any data, so the dialog has to refuse the
        // file by its size and not by reading it.
        ASSERT_TRUE(f.resize(Dlg::kMaxPackageBytes + 1));  // sparse
    }
    // The first pick is too large and the second does not exist. Each gets its own message, and
    // neither fills the path.
    ScopedFileDialogAnswers files({big, dir.path() + "/missing.vxk"});
    ScopedMessageBoxAnswers boxes;
    Run([&](Dlg& d) {
        d.ClickButton(Dlg::kManual);
        d.ClickButton(Dlg::kSelectFile);
        d.ClickButton(Dlg::kSelectFile);
        EXPECT_TRUE(d.GetDlgItemText(Dlg::kPath).isEmpty());
        EXPECT_FALSE(d.GetDlgItem(Dlg::kUpgrade)->isEnabled());
        d.EndDialog(IDCANCEL);
    });
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, Text(134));
    EXPECT_EQ(boxes.Calls()[1].text, "File could not be opened");
}

TEST_F(FirmwareDialog, FailedTransferIsNoChangeWhenTheLinkEnds) {
    // A write refused halfway through the package; then the device goes away. (A link cut
    // inside the transfer ends the same way, after the library's 60-s reply limit.)
    auto& profile = MakeDevice();
    // Smaller writes and a refusal at write 10 make the package fail partway; the test expects 11
    // writes to have reached the device.
    profile.largestPayload = 128;
    profile.refuseWriteAt = 10;
    ASSERT_TRUE(Connect());
    ScopedFileDialogAnswers files({WriteFile(MakePackage("Prod,1.2.4").bytes)});
    ScopedMessageBoxAnswers boxes({IDYES});
    FakeClock clock;
    const int result = Run([&](Dlg& d) {
        d.ClickButton(Dlg::kManual);
        d.ClickButton(Dlg::kSelectFile);
        d.ClickButton(Dlg::kUpgrade);
        clock.Advance(10);
        EXPECT_TRUE(d.GetDlgItem(Dlg::kUpgrade)->isEnabled());  // the user may try again
        EXPECT_GT(d.Item<QProgressBar>(Dlg::kProgress)->value(), 0);
        // Stopping the server ends the link, which OnDeviceStatus forwards so the dialog ends.
        server->Stop();
        TransferAndEnd(clock, 0);
    });
    // -1: the dialog ends with no change made.
    EXPECT_EQ(result, -1);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    // After the question, the second box reports the failure with string 166.
    EXPECT_EQ(boxes.Calls()[1].text, Text(166));
    EXPECT_EQ(profile.dfuWrites, 11);
    EXPECT_TRUE(profile.dfuUpdates.empty());
}

TEST_F(FirmwareDialog, OverUsbTheDfuVersionIsNotAskedAndARefusedPackageFails) {
    // The simulator on a pty has no DFU version; over USB that does not stop the change.
    const struct {
        const char* what;
        QStringList faults;
        bool changed;
    } cases[] = {
        {"package accepted", {}, true},
        {"package area refused", {"--refuse-package-open"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::UsbTestPorts ports;
        testsupport::DevsimProcess sim;
        std::string error;
        // Creates port 7, which the simulator process and OpenUSB share.
        ASSERT_TRUE(ports.Create({7}, &error)) << error;
        const QString packageOut = QString::fromStdString(ports.dir() + "/package");
        ASSERT_TRUE(sim.Start(
            ports.Link(7),
            QStringList{"--pkgware-info", "Prod,1.2.3", "--package-out", packageOut} + c.faults,
            &error))
            << error;
        ASSERT_EQ(OpenUSB(7), 0);
        // Waits up to 10 s for the device's pkgware info to arrive over the port.
        ASSERT_TRUE(WaitWhile([] { return GetPkgwareInfomation()[0] == '\0'; }, 10000));
        const PackageFile file = MakePackage("Prod,1.2.4");
        ScopedFileDialogAnswers files({WriteFile(file.bytes)});
        ScopedMessageBoxAnswers boxes({IDYES});
        FakeClock clock;
        Run([&](Dlg& d) {
            d.ClickButton(Dlg::kManual);
            d.ClickButton(Dlg::kSelectFile);
            d.ClickButton(Dlg::kUpgrade);
            clock.Advance(10);
            d.EndDialog(IDCANCEL);
        });
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls()[0].text, Text(137) + "\r\n(p123 -> p124)");
        // When the package is accepted, the last box is the question itself; otherwise string 166
        // follows it.
        EXPECT_EQ(boxes.Calls().back().text, c.changed ? boxes.Calls()[0].text : Text(166));
        // The simulator writes the package section it received to packageOut; when the package is
        // refused, reading that file gives no bytes.
        EXPECT_EQ(testsupport::ReadWholeFile(ports.dir() + "/package"),
                  c.changed ? file.package : fixture::Bytes{});
        CloseUSB();
    }
}

// Shares one HTTPS server and one package across the suite. The root locator points at the
// package, and each fault locator points at a path under /fault/<name>/.
class OnlineFirmware : public FirmwareDialog {
  protected:
    static void SetUpTestSuite() {
        web = new test::HttpsTestServer;
        ASSERT_TRUE(web->Started());
        package = MakePackage("Prod,1.2.4");
        web->Put("/prod.vxk", package.bytes);
        // The line names version 1.2.4, this server's host and the package path.
        const QString line = "PROD,x,1.2.4,HTTPS,y," + web->Host() + ",/Prod.vxk,null\n";
        web->Put("/vexor_resource_locator.txt", line.toUtf8());
        // Each fault gets its own locator that differs only in the package path.
        for (const char* fault : {"404", "short", "stall", "tohttp", "nolength"}) {
            web->Put(QStringLiteral("/%1/locator.txt").arg(fault),
                     QString(line)
                         .replace("/Prod.vxk", QStringLiteral("/fault/%1/prod.vxk").arg(fault))
                         .toUtf8());
        }
        // A locator whose only line is for another product, so the lookup finds no match.
        web->Put("/other/locator.txt", "other,x,1.0,https,y,a.test,/a,null\n");
    }
    static void TearDownTestSuite() { delete web; }
    static test::HttpsTestServer* web;
    static PackageFile package;
};
test::HttpsTestServer* OnlineFirmware::web = nullptr;
PackageFile OnlineFirmware::package;

TEST_F(OnlineFirmware, PackageFromThePathOrTheHostsIsSent) {
    // Port 1 on loopback serves as a host that cannot be reached.
    const QString down = QStringLiteral("127.0.0.1:1");
    struct Case {
        const char* what;
        QString path;
        QStringList hosts;
    };
    const Case cases[] = {
        {"online path", web->Url("/vexor_resource_locator.txt"), {}},
        {"second host after the first is down", QString(), {down, web->Host()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_appSettings.path = c.path;
        // With no path set, the hosts are tried in order, and the first one is unreachable.
        ScopedUpdateHosts hosts(c.hosts);
        auto& profile = MakeDevice();
        ASSERT_TRUE(Connect());
        ScopedMessageBoxAnswers boxes({IDYES});
        FakeClock clock;
        const int result = Run([&](Dlg& d) {
            d.ClickButton(Dlg::kUpgrade);
            EXPECT_EQ(d.GetDlgItemText(Dlg::kStatus), Text(151));
            // Right after Upgrade the bar already stands at the whole file's size, so the download
            // is complete before any transfer begins.
            EXPECT_EQ(d.Item<QProgressBar>(Dlg::kProgress)->value(), package.bytes.size());
            // An online transfer starts after 1000.
            TransferAndEnd(clock, 1000);
        });
        EXPECT_EQ(result, 0);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, Text(137) + "\r\n(p123 -> p124)");
        server->Stop();
        EXPECT_EQ(profile.dfuQkfs, package.package);
        EXPECT_EQ(profile.dfuFirm, package.firmware);
        TearDown();
        SetUp();
    }
}

TEST_F(OnlineFirmware, FailedLookupsAndDownloadsSayFailedToGetInformation) {
    // The stall limit is 500, so the stalled download gives up quickly.
    ScopedDownloadStallTime stall(500);
    test::HttpsTestServer foreign(true);
    ASSERT_TRUE(foreign.Started());
    // Serves a locator for the "another CA" case, whose line names the product.
    foreign.Put("/vexor_resource_locator.txt", "prod,x,1.2.4,https,y,a.test,/a,null\n");
    const struct {
        const char* what;
        QString path;
        int questions;  // version questions asked before the failure
    } cases[] = {
        {"no locator", web->Url("/missing.txt"), 0},
        {"no line for the product", web->Url("/other/locator.txt"), 0},
        {"locator from another CA", foreign.Url("/vexor_resource_locator.txt"), 0},
        {"locator over http", "http://" + web->Host() + "/vexor_resource_locator.txt", 0},
        {"package 404", web->Url("/404/locator.txt"), 1},
        {"short package", web->Url("/short/locator.txt"), 1},
        {"stalled package", web->Url("/stall/locator.txt"), 1},
        {"package redirected to http", web->Url("/tohttp/locator.txt"), 1},
        {"package without a length", web->Url("/nolength/locator.txt"), 1},
    };
    // One connection serves every case; each case only changes the locator path.
    MakeDevice();
    auto& profile = server->identity();
    ASSERT_TRUE(Connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_appSettings.path = c.path;
        ScopedMessageBoxAnswers boxes({IDYES});
        FakeClock clock;
        Run([&](Dlg& d) {
            d.ClickButton(Dlg::kUpgrade);
            EXPECT_TRUE(d.GetDlgItem(Dlg::kUpgrade)->isEnabled());
            EXPECT_EQ(clock.RunningTimers(), 0u);
            d.EndDialog(IDCANCEL);
        });
        // Locator failures come before any question. Package failures come after the version
        // question has been answered Yes.
        ASSERT_EQ(boxes.Calls().size(), static_cast<std::size_t>(c.questions + 1));
        EXPECT_EQ(boxes.Calls().back().text, Text(136));
    }
    server->Stop();
    // None of the cases wrote anything to the device.
    EXPECT_EQ(profile.dfuWrites, 0);
}

}  // namespace
}  // namespace mxbeacon
