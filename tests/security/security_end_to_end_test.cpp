// The Security page inside the program's main dialog, against the vexor-devsim program over
// secure WebSocket on loopback: the user changes the password and presses the main window's
// Save, or runs a certificate command; what the device kept (--secrets-out) is then judged by
// Python's hashlib and the openssl program. A device that refuses the writes gets the page's
// message, and its settings stay shown.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/login_cache.h"
#include "platform/ui/file_dialog.h"
#include "settings/security/dlg_security.h"
#include "tests/app/devsim_wss.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/certs/openssl_cli.h"
#include "tests/devsim/secret_blocks.h"
#include "tests/security/security_device.h"

namespace mxbeacon::test {
namespace {

using platform::Dialog;
using P = CDlgSecurity;

constexpr const char* kMcuIdHex = "0102030405060708090a0b0c0d0e0f1011121314";
constexpr int kSecurityTab = 2;  // Network, General, Security: the device has no WLAN

// The simulated VX-200 as the network shows it, logged in as "op", with a credential block in
// which op has no key yet and a certificate block holding root certificate 0.
class SecurityEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        FreeLoginCache();
        ASSERT_TRUE(dir.isValid());
        record.secure = 1;
        std::strcpy(record.ip, "127.0.0.1");
        std::strcpy(record.path, "vexor");
    }
    void TearDown() override { FreeLoginCache(); }

    void StartDevice(bool refuseSecrets) {
        QStringList args = {"--product",     "VX-200",
                            "--mac",         "00:11:22:aa:bb:cc",
                            "--setting",     "init_net1=0",
                            "--area",        "3/2/1=" + Fixture("envs_vx200.bin"),
                            "--area",        "3/2/2=" + Fixture("creds_vx200_first_free.bin"),
                            "--area",        "3/2/4=" + Fixture("certs_vx200.bin"),
                            "--login",       "op=op-secret",
                            "--user",        "op=op-secret",
                            "--mcu-id",      kMcuIdHex,
                            "--secrets-out", dir.path(),
                            "--envs-out",    dir.filePath("envs.bin")};
        if (refuseSecrets) args << "--refuse-secrets";
        record.port = device.Start(args);
        ASSERT_GT(record.port, 0) << device.Log();
    }

    // Connects as the Remote tab does, then runs `steps` with the Security tab shown. Every
    // login dialog (the connect, and each reconnect before a write) is answered as op.
    void WithSecurityPage(int logins, const std::function<void(CmxBeaconDlg&, P&)>& steps) {
        for (int i = 0; i < logins; ++i)
            script.When(CDlgLogin::kTemplate, AnswerLogin("op", "op-secret"));
        RunMainDialog(script, [&](CmxBeaconDlg& main) {
            ASSERT_EQ(main.SendMessage(WM_CONNECT_NETWORK,
                                       reinterpret_cast<platform::WPARAM>(&record), 0),
                      1);
            main.m_tabSettings->Bar()->setCurrentIndex(kSecurityTab);
            ASSERT_TRUE(main.m_dlgSecurity.isVisible());
            steps(main, main.m_dlgSecurity);
        });
        EXPECT_EQ(script.TimedOut(), 0);
        EXPECT_EQ(script.Pending(), 0u);
    }

    static void Type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        field->insert(text);  // as typed (the test's key clicks know no Hangul)
    }
    static void TypeNewPassword(P& page, const QString& password) {
        Type(page.Item<QLineEdit>(P::kPassword), password);
        Type(page.Item<QLineEdit>(P::kRetype), password);
    }
    // The root certificate written by the page's command (its button stays disabled).
    void WriteRoot(P& page, const QString& file) {
        files = std::make_unique<platform::ScopedFileDialogAnswers>(
            std::deque<std::optional<QString>>{file});
        auto* type = page.Item<QComboBox>(P::kCertType);
        type->setCurrentIndex(P::kRoot);
        emit type->activated(P::kRoot);
        page.SendMessage(platform::WM_COMMAND,
                         platform::MakeWParam(P::kWriteSignedCert, platform::BN_CLICKED), 0);
    }

    Bytes Kept(const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray b = f.readAll();
        return Bytes(b.begin(), b.end());
    }

    ConfigHome home;
    QTemporaryDir dir;
    DevsimWss device;
    _NETWORK record{};
    platform::ScopedModalScript script{30000};
    platform::ScopedMessageBoxAnswers answers;
    std::unique_ptr<platform::ScopedFileDialogAnswers> files;
};

TEST_F(SecurityEndToEnd, PasswordChangedBySaveIsTheKeyTheDeviceKeeps) {
    StartDevice(false);
    const QString typed = QString::fromUtf8("n3w-\xEB\xB9\x84\xEB\xB2\x88-pass");
    WithSecurityPage(2, [&](CmxBeaconDlg& main, P& page) {
        TypeNewPassword(page, typed);
        ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
    });
    EXPECT_EQ(Texts(answers), std::vector<QString>{String(131)});
    device.Stop();
    const std::string log = device.Log();
    EXPECT_NE(log.find("rebooting (mode 100)"), std::string::npos) << log;

    const auto key = devsim::StoreItemValue(Kept("creds.bin"), 0x20);
    ASSERT_TRUE(key) << "the device kept no credential block with op's key";
    ASSERT_GE(key->size(), 32u);
    EXPECT_EQ(Hex(Bytes(key->begin(), key->begin() + 32)),
              PythonPbkdf2(typed, QByteArray("op@") + kMcuIdHex));
    // The others' keys are as they were, and the settings block went after the password.
    EXPECT_EQ(devsim::StoreItemValue(Kept("creds.bin"), 0x22),
              devsim::StoreItemValue(FixtureBytes("creds_vx200_first_free.bin"), 0x22));
    EXPECT_FALSE(Kept("envs.bin").empty());
}

TEST_F(SecurityEndToEnd, RootCertificateCommandReachesTheDevice) {
    StartDevice(false);
    const auto root = testsupport::MakePemPair(dir, "root", "ec", "/C=KR/O=Korvan Test/CN=Root",
                                               {"-pkeyopt", "ec_paramgen_curve:P-256"});
    ASSERT_FALSE(root.cert.isEmpty());
    WithSecurityPage(2, [&](CmxBeaconDlg& main, P& page) {
        WriteRoot(page, dir.filePath("root.crt"));
        // The device restarts with its new root: the main window lets it go.
        EXPECT_FALSE(main.m_tabSettings->isVisible());
    });
    EXPECT_EQ(Texts(answers), std::vector<QString>{String(131)});
    device.Stop();
    const auto item = devsim::StoreItemValue(Kept("certs.bin"), 64);
    ASSERT_TRUE(item) << "the device kept no certificate block with root 0";
    const std::string der =
        testsupport::RunOpenssl({"x509", "-in", dir.filePath("root.crt"), "-outform", "DER", "-out",
                                 dir.filePath("root.der")})
            .out;
    const QByteArray expected = testsupport::ReadFile(dir.filePath("root.der"));
    ASSERT_FALSE(expected.isEmpty()) << der;
    ASSERT_GE(item->size(), static_cast<std::size_t>(expected.size()));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(item->data()), expected.size()), expected);
}

// A device that refuses every credential and certificate write: the page says so, nothing is
// kept, the device is not restarted, and its settings stay shown with what the user typed.
TEST_F(SecurityEndToEnd, RefusedWritesAreReportedAndThePageStays) {
    const struct {
        const char* name;
        bool bySave;  // the password through Save, else the root certificate command
        int message;
    } cases[] = {
        {"password", true, 129},
        {"root certificate", false, 190},
    };
    const auto root = testsupport::MakePemPair(dir, "root", "ec", "/CN=Root",
                                               {"-pkeyopt", "ec_paramgen_curve:P-256"});
    ASSERT_FALSE(root.cert.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ScopedMessageBoxAnswers caseAnswers;
        StartDevice(true);
        WithSecurityPage(2, [&](CmxBeaconDlg& main, P& page) {
            TypeNewPassword(page, "new-password");
            if (c.bySave) {
                ASSERT_TRUE(main.ClickButton(CmxBeaconDlg::kSave));
            } else {
                WriteRoot(page, dir.filePath("root.crt"));
            }
            EXPECT_TRUE(main.m_tabSettings->isVisible());
            EXPECT_TRUE(page.isVisible());
            EXPECT_EQ(page.GetDlgItemText(P::kPassword), "new-password");
        });
        EXPECT_EQ(Texts(caseAnswers), std::vector<QString>{String(c.message)});
        device.Stop();
        const std::string log = device.Log();
        EXPECT_EQ(log.find("rebooting"), std::string::npos) << log;
        EXPECT_TRUE(Kept("creds.bin").empty());
        EXPECT_TRUE(Kept("certs.bin").empty());
        EXPECT_TRUE(Kept("envs.bin").empty());
        FreeLoginCache();
    }
}

}  // namespace
}  // namespace mxbeacon::test
