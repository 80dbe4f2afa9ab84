// The Security page's certificate and pre-shared-key commands, sent as commands although their
// buttons stay disabled or hidden, against the simulated device; what the device kept is judged
// by the openssl program and by Python's hashlib.

#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "platform/ui/file_dialog.h"
#include "settings/security/dlg_cert_make.h"
#include "settings/security/dlg_cert_select.h"
#include "tests/certs/openssl_cli.h"
#include "tests/security/security_device.h"

namespace mxbeacon::test {
namespace {

using namespace platform;
using testsupport::ReadFile;
using testsupport::RunOpenssl;
using testsupport::WriteFile;
using P = CDlgSecurity;

const QString kKorvanHangul = QString::fromUtf8("\xEC\xBD\x94\xEB\xB0\x98");
// These texts are compared verbatim with the message boxes, so they must match the page's strings
// character for character.
const QString kSaved = "Has succeded in saving it.";
const QString kNotSaved = "The certificate could not be saved.";
const QString kNotOpened = "File could not be opened";

// The DER certificate at the start of a store item's value (items carry pad bytes).
QByteArray Der(const std::optional<Bytes>& item) {
    // Only a DER SEQUENCE with a two-byte length (0x30 0x82) is accepted. The length is read
    // big-endian from bytes 2 and 3, and 4 header bytes are added: 30 82 01 F4 gives 4 + 0x01F4 =
    // 504 bytes, and any pad bytes after that are cut off. A missing item, one shorter than 4
    // bytes, one of another form or one shorter than its declared length gives an empty array.
    if (!item || item->size() < 4 || (*item)[0] != 0x30 || (*item)[1] != 0x82) return {};
    const std::size_t n = 4 + ((*item)[2] << 8 | (*item)[3]);
    if (n > item->size()) return {};
    return QByteArray(reinterpret_cast<const char*>(item->data()), static_cast<qsizetype>(n));
}

class SecurityCommands : public SecurityDeviceTest {
  protected:
    void SetUp() override {
        SecurityDeviceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Each test gets an EC P-256 CA whose basic constraints and key usage allow it to sign;
        // its certificate and key sit in the temporary directory as ca.crt and ca.key.
        const auto ca = testsupport::MakePemPair(
            dir, "ca", "ec", "/C=KR/O=Korvan Test/CN=Test CA",
            {"-pkeyopt", "ec_paramgen_curve:P-256", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        ASSERT_FALSE(ca.cert.isEmpty());
        caPem = dir.filePath("ca.crt");
        caKey = dir.filePath("ca.key");
    }

    void SelectType(int index) {
        auto* combo = page.Item<QComboBox>(P::kCertType);
        // QComboBox::activated is emitted only on user interaction, not by setCurrentIndex, so it
        // is emitted by hand for the page to react to the change.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void ConfigureCa(const QString& cert, const QString& key) {
        // Empty arguments write empty entries, which the failure cases use for "no CA key".
        home.WriteIni(QStringLiteral("[Certificate]\nCA Certificate=%1\nCA Key=%2\n")
                          .arg(cert, key)
                          .toUtf8());
    }
    // The openssl program's view of a DER certificate.
    std::string Text(const QByteArray& der) {
        // Each call overwrites seen.der. The utf8 name option makes openssl print the Hangul
        // organisation as UTF-8, so it compares with kKorvanHangul.toStdString().
        const QString path = dir.filePath("seen.der");
        WriteFile(path, der);
        return RunOpenssl(
                   {"x509", "-inform", "DER", "-in", path, "-noout", "-text", "-nameopt", "utf8"})
            .out;
    }
    bool VerifiesWithCa(const QByteArray& der) {
        const QString der_path = dir.filePath("leaf.der"), pem = dir.filePath("leaf.pem");
        WriteFile(der_path, der);
        // The DER is converted to PEM before verifying; a failed conversion counts as not
        // verified.
        if (RunOpenssl({"x509", "-inform", "DER", "-in", der_path, "-out", pem}).exitCode != 0)
            return false;
        return RunOpenssl({"verify", "-CAfile", caPem, pem}).exitCode == 0;
    }
    QByteArray DerOfPem(const QString& pem) {
        const QString out = dir.filePath("pem.der");
        RunOpenssl({"x509", "-in", pem, "-outform", "DER", "-out", out});
        return ReadFile(out);
    }
    // Fills the form with a Korean organisation and presses OK.
    void AnswerForm(QString* commonName = nullptr, bool chooseCaFiles = false) {
        // The handler runs when the certificate-make dialog opens. It reads the common name the
        // page proposed before changing anything. The CA open buttons take the queued file dialog
        // answers in order, certificate first, then key. The QString behind commonName must
        // outlive the command.
        script.When(CDlgCertMake::kTemplate, [=](Dialog& d) {
            if (commonName) *commonName = d.GetDlgItemText(CDlgCertMake::kCommonName);
            if (chooseCaFiles) {
                d.ClickButton(CDlgCertMake::kOpenCaCert);
                d.ClickButton(CDlgCertMake::kOpenCaKey);
            }
            d.Item<QLineEdit>(CDlgCertMake::kOrganisation)->setText(kKorvanHangul);
            d.ClickButton(IDOK);
        });
    }

    // Every generated file lives here, and QTemporaryDir removes them when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString caPem, caKey;
};

TEST_F(SecurityCommands, HostCertificateIsSignedByTheConfiguredCa) {
    ConfigureCa(caPem, caKey);
    StartDevice("op", "op-secret");
    // The expected common name vx-aabbcc shows that the $emac_id placeholder is replaced with the
    // device's value.
    server->identity().settings["mdns_host_name"] = "vx-$emac_id";
    settings.flags = 1u << 2;  // DHCP: the common name is the device's host name
    LoadPage();
    QString commonName;
    AnswerForm(&commonName);
    Command(P::kWriteCert);
    EXPECT_EQ(commonName, "vx-aabbcc");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, kSaved);
    // One successful write gives one WM_DISCONNECT with wParam 1. The device records a reboot of
    // mode 100, which is read after StopDevice.
    EXPECT_EQ(main.disconnects, std::vector<WPARAM>{1});
    StopDevice();
    EXPECT_EQ(server->identity().reboots, std::vector<std::int32_t>{100});

    // Certificate sub-item 2 holds the host certificate and sub-item 3 a copy of the CA;
    // credential item 8 must exist as well.
    const QByteArray leaf = Der(CertItem(2));
    const std::string text = Text(leaf);
    for (const std::string& expected : std::vector<std::string>{
             "ASN1 OID: prime256v1", "Signature Algorithm: ecdsa-with-SHA256",
             "Issuer: C=KR, O=Korvan Test, CN=Test CA",
             "Subject: C=KR, L=Eastport, O=" + kKorvanHangul.toStdString() + ", CN=vx-aabbcc"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_TRUE(VerifiesWithCa(leaf));
    EXPECT_EQ(Der(CertItem(3)), DerOfPem(caPem));
    EXPECT_TRUE(devsim::StoreItemValue(store.block(kCreds), 8));  // the private scalar
}

TEST_F(SecurityCommands, ClientCertificateIsSignedByTheFormsCaAndHostWithoutCaBySelf) {
    StartDevice("op", "op-secret");
    settings.ipv4Address = 0x0A00A8C0u;  // C0 A8 00 0A as stored: 192.168.0.10
    LoadPage();
    QString clientId = QString::fromUtf8(GetClientID()), commonName;
    // These two answers are used by the CA buttons that AnswerForm(&commonName, true) clicks, so
    // the client certificate is signed by the form's CA and not by a configured one.
    ScopedFileDialogAnswers files({caPem, caKey});
    SelectType(P::kClient);
    AnswerForm(&commonName, true);
    Command(P::kWriteCert);
    EXPECT_EQ(commonName, clientId);
    EXPECT_FALSE(clientId.isEmpty());

    SelectType(P::kHost);  // no CA configured: self-signed, named by the IPv4 address
    AnswerForm(&commonName);
    Command(P::kWriteCert);
    EXPECT_EQ(commonName, "192.168.0.10");
    // There is one message box per write, two in total.
    EXPECT_EQ(boxes.Calls().size(), 2u);
    StopDevice();
    EXPECT_EQ(server->identity().reboots.size(), 2u);

    // The client certificate is stored in sub-item 0x32. The self-signed host certificate names
    // itself as issuer, so its issuer line carries the form's subject.
    const QByteArray client = Der(CertItem(0x32));
    EXPECT_NE(Text(client).find("Issuer: C=KR, O=Korvan Test, CN=Test CA"), std::string::npos);
    EXPECT_TRUE(VerifiesWithCa(client));
    const std::string hostText = Text(Der(CertItem(2)));
    EXPECT_NE(hostText.find("Issuer: C=KR, L=Eastport, O=" + kKorvanHangul.toStdString() +
                            ", CN=192.168.0.10"),
              std::string::npos)
        << hostText;
}

TEST_F(SecurityCommands, SignedCertificateAndKeyAreStoredAsGiven) {
    const auto leaf = testsupport::MakePemPair(dir, "leaf", "ec", "/CN=leaf.example",
                                               {"-pkeyopt", "ec_paramgen_curve:P-256"});
    ASSERT_FALSE(leaf.key.isEmpty());
    StartDevice("op", "op-secret");
    LoadPage();
    ScopedFileDialogAnswers files({dir.filePath("leaf.crt"), dir.filePath("leaf.key")});
    script.When(CDlgCertSelect::kTemplate, [](Dialog& d) {
        d.ClickButton(CDlgCertSelect::kOpenCert);
        d.ClickButton(CDlgCertSelect::kOpenKey);
        d.ClickButton(IDOK);
    });
    Command(P::kWriteSignedCert);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, kSaved);
    StopDevice();

    EXPECT_EQ(Der(CertItem(2)), DerOfPem(dir.filePath("leaf.crt")));
    const auto curve = CertItem(7);
    ASSERT_TRUE(curve);
    // The curve item begins with the DER encoding of the prime256v1 OID: tag 06, length 08, then 8
    // bytes.
    EXPECT_EQ(Hex(Bytes(curve->begin(), curve->begin() + 10)), "06082a8648ce3d030107");
    // The scalar as `openssl ec -text` prints it, as an MPI body.
    const std::string ec =
        RunOpenssl({"ec", "-in", dir.filePath("leaf.key"), "-noout", "-text"}).out;
    // The hex between "priv:" and "pub:" is gathered, and colons, spaces and line breaks are
    // dropped.
    const auto from = ec.find("priv:"), to = ec.find("pub:");
    ASSERT_NE(from, std::string::npos);
    std::string priv;
    for (char c : ec.substr(from + 5, to - from - 5)) {
        if (std::isxdigit(static_cast<unsigned char>(c))) priv += c;
    }
    while (priv.size() > 2 && priv.compare(0, 2, "00") == 0) priv.erase(0, 2);
    if (priv[0] >= '8') priv = "00" + priv;
    const auto scalar = CertItem(8);
    ASSERT_TRUE(scalar);
    // Only a prefix is compared, because the stored item may carry bytes after the scalar.
    EXPECT_EQ(Hex(*scalar).substr(0, priv.size()), priv);
}

TEST_F(SecurityCommands, RootFromDerOrPemGivesTheSameItemAndDeleteRemovesIt) {
    const QString der = dir.filePath("ca.der"), crt = dir.filePath("ca-copy.crt");
    ASSERT_EQ(RunOpenssl({"x509", "-in", caPem, "-outform", "DER", "-out", der}).exitCode, 0);
    QFile::copy(caPem, crt);
    StartDevice("op", "op-secret");
    LoadPage();
    SelectType(P::kRoot);
    ScopedFileDialogAnswers files({der});
    Command(P::kWriteSignedCert);
    ASSERT_EQ(files.Requests().size(), 1u);
    // The root command offers PEM, DER and CRT files through this exact filter string.
    EXPECT_EQ(files.Requests()[0].filter, "file(*.pem,*.der,*.crt) | *.pem;*.der;*.crt||");
    // The link is dropped so that the next command gets a new connection from the fake main
    // window's ensure handler.
    Disconnect();
    const QByteArray fromDer = Der(CertItem(64));

    // The YES answer confirms the delete prompt.
    boxes.Add(IDYES);
    Command(P::kDeleteCert);
    Disconnect();
    const bool deleted = !CertItem(64).has_value();

    ScopedFileDialogAnswers again({crt});
    Command(P::kWriteSignedCert);
    StopDevice();
    // Both a DER file and a PEM file give the same stored item. Each of the three writes and
    // deletes reboots the device once and disconnects with wParam 1.
    EXPECT_EQ(fromDer, DerOfPem(caPem));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Der(CertItem(64)), fromDer);
    EXPECT_EQ(server->identity().reboots.size(), 3u);
    EXPECT_EQ(main.disconnects, (std::vector<WPARAM>{1, 1, 1}));
}

TEST_F(SecurityCommands, FailuresMakeNothingAndKeepTheDeviceShown) {
    const QString missing = dir.filePath("missing.pem");
    const struct {
        const char* name;
        bool refuseWrites;
        LRESULT kind;
        QString ca;  // the configured CA certificate
        QString message;
        int ensures;
        std::vector<WPARAM> disconnects;
    } cases[] = {
        {"configured CA file missing", false, 1, missing, kNotOpened, 0, {}},
        {"device refuses the write", true, 1, "", kNotSaved, 1, {0}},
        {"refused over USB", true, 3, "", kNotSaved, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The CA key is configured only when a CA certificate is.
        ConfigureCa(c.ca, c.ca.isEmpty() ? QString() : caKey);
        StartDevice("op", "op-secret", 0, c.refuseWrites);
        kind = c.kind;
        // main persists across iterations, so its counters are reset for each case.
        main.disconnects.clear();
        main.ensures = 0;
        LoadPage();
        AnswerForm();
        const std::size_t before = boxes.Calls().size();
        Command(P::kWriteCert);
        ASSERT_EQ(boxes.Calls().size(), before + 1);
        EXPECT_EQ(boxes.Calls().back().text, c.message);
        EXPECT_EQ(main.ensures, c.ensures);
        EXPECT_EQ(main.disconnects, c.disconnects);
        StopDevice();
        // After any of these failures, no host certificate is stored and the device is not
        // rebooted.
        EXPECT_FALSE(CertItem(2));
        EXPECT_TRUE(server->identity().reboots.empty());
    }
}

TEST_F(SecurityCommands, UnreadableKeyFileOfASelectionMakesNothing) {
    StartDevice("op", "op-secret");
    LoadPage();
    ScopedFileDialogAnswers files({caPem, dir.filePath("missing.key")});
    script.When(CDlgCertSelect::kTemplate, [](Dialog& d) {
        d.ClickButton(CDlgCertSelect::kOpenCert);
        d.ClickButton(CDlgCertSelect::kOpenKey);
        d.ClickButton(IDOK);
    });
    Command(P::kWriteSignedCert);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, kNotOpened);
    // The key file is read before any connection is asked for, so the failure makes no ensure
    // call.
    EXPECT_EQ(main.ensures, 0);
}

TEST_F(SecurityCommands, PreSharedKeyIsRecordedAsTyped) {
    StartDevice("op", "op-secret");
    LoadPage();
    const struct {
        QString password;
        QString message;  // empty: sent
    } cases[] = {
        {"short", "Password is short.\r\nEnter at least 8 characters."},
        {QString::fromUtf8("\xED\x95\x9C").repeated(11), "The password is too long."},
        {"psk-phrase-1", ""},
    };
    for (const auto& c : cases) {
        page.Item<QLineEdit>(P::kPassword)->setText(c.password);
        page.Item<QLineEdit>(P::kRetype)->setText(c.password);
        const std::size_t before = boxes.Calls().size();
        Command(P::kSavePsk);
        if (c.message.isEmpty()) {
            EXPECT_EQ(boxes.Calls().size(), before);
        } else {
            ASSERT_EQ(boxes.Calls().size(), before + 1);
            EXPECT_EQ(boxes.Calls().back().text, c.message);
        }
    }
    // Only the retype field changes, so this phrase is rejected and the stored key must still come
    // from psk-phrase-1.
    page.Item<QLineEdit>(P::kRetype)->setText("psk-phrase-2");
    Command(P::kSavePsk);
    EXPECT_EQ(boxes.Calls().back().text, "Passwords do not match.");
    // The record is sent without an answer: a query after it has passed it on the link.
    GetUptime();
    StopDevice();
    ASSERT_TRUE(store.psk());
    EXPECT_TRUE(store.psk()->set);
    // The key is PBKDF2 of the last accepted phrase, salted with the raw MCU id bytes, and it is
    // checked against Python's hashlib.
    EXPECT_EQ(Hex(Bytes(store.psk()->key.begin(), store.psk()->key.end())),
              PythonPbkdf2("psk-phrase-1", QByteArray(reinterpret_cast<const char*>(mcuId.data()),
                                                      static_cast<qsizetype>(mcuId.size()))));
    EXPECT_EQ(store.refused_psk(), 0);
}

}  // namespace
}  // namespace mxbeacon::test
