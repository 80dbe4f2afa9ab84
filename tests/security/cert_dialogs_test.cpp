// The certificate dialogs, driven through their controls with file dialogs and message boxes
// answered by the window layer's hooks.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstring>

#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "settings/security/dlg_cert_info.h"
#include "settings/security/dlg_cert_make.h"
#include "settings/security/dlg_cert_select.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

using namespace platform;
using M = CDlgCertMake;

// Holds, for each test, a test::ConfigHome and two scoped hooks. script runs a callback when a
// dialog with a given template is shown. boxes records the message boxes raised, and its Calls()
// are checked afterwards.
class CertDialogs : public ::testing::Test {
  protected:
    test::ConfigHome home;
    ScopedModalScript script;
    ScopedMessageBoxAnswers boxes;
};

// Runs the form with `request` and `needsCA`; `act` types into it and presses its buttons.
int RunForm(CertRequest& request, int needsCA, ScopedModalScript& script,
            std::function<void(Dialog&)> act) {
    // The callback is registered before DoModal, which returns the id of the button the callback
    // pressed to close the form.
    CDlgCertMake form;
    form.m_pRequest = &request;
    form.m_nNeedsCA = needsCA;
    script.When(M::kTemplate, std::move(act));
    return form.DoModal();
}

// Sets a line edit's text by control id; no key events are sent.
void Type(Dialog& d, int id, const QString& text) {
    d.Item<QLineEdit>(id)->setText(text);
}

TEST(CertificateDays, UntilTheEndOf2049AndAtLeastOneDay) {
    constexpr std::int64_t kLast = 2524521599;  // 2049-12-30 23:59:59 UTC
    const struct {
        bool needsCA;
        std::int64_t now;
        std::int32_t days;
    } cases[] = {
        {false, 1765000000, (kLast - 1765000000) / 86400},
        {false, kLast - 10 * 86400, 10},
        {false, kLast - 10 * 86400 + 1, 9},
        {false, kLast - 3600, 1},
        {false, kLast + 400 * 86400, 1},
        {true, 1765000000, 7305},
        {true, kLast + 1, 7305},
    };
    // Without a CA, the days run to kLast rounded down to whole days, and never fall below 1, even
    // past kLast. Exactly 10 days before gives 10, and one second later gives 9. With a CA, the
    // count is 7305 whatever the time.
    for (const auto& c : cases) {
        EXPECT_EQ(CertificateDays(c.needsCA, c.now), c.days) << c.now << " " << c.needsCA;
    }
}

TEST_F(CertDialogs, HostFormShowsItsDefaultsAndFillsTheRequest) {
    CertRequest request{};
    std::strcpy(request.CN, "localhost");
    const std::int64_t before = QDateTime::currentSecsSinceEpoch();
    const int result = RunForm(request, 0, script, [](Dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Create a certificate");
        EXPECT_EQ(d.GetDlgItemText(M::kCommonName), "localhost");
        EXPECT_FALSE(d.GetDlgItem(M::kOpenCaCert)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(M::kOpenCaKey)->isEnabled());
        EXPECT_EQ(d.GetDlgItemText(M::kKeyType), "ECC P256");
        EXPECT_EQ(d.GetDlgItemText(M::kLocality), "Eastport");
        EXPECT_EQ(d.GetDlgItemText(M::kOrganisation), "Korvan Systems");
        EXPECT_EQ(d.GetDlgItemText(M::kState), "");
        auto* country = d.Item<QComboBox>(M::kCountry);
        ASSERT_EQ(country->count(), 242);
        // The preselected country is the one whose code ends up in request.C, KR, below.
        EXPECT_EQ(country->currentText(), "Korea, Republic of");
        EXPECT_EQ(country->itemText(0), "Afghanistan");  // sorted by name, not by code
        EXPECT_EQ(country->itemText(241), "Zimbabwe");
        Type(d, M::kState, QStringLiteral("Seoul"));
        d.ClickButton(IDOK);
    });
    const std::int64_t after = QDateTime::currentSecsSinceEpoch();
    ASSERT_EQ(result, IDOK);
    // The form computes its day count at some moment between before and after, so the expected
    // value is bracketed by both ends rather than pinned.
    EXPECT_GE(request.days, CertificateDays(false, after));
    EXPECT_LE(request.days, CertificateDays(false, before));
    EXPECT_STREQ(request.C, "KR");
    EXPECT_STREQ(request.ST, "Seoul");
    EXPECT_STREQ(request.L, "Eastport");
    EXPECT_STREQ(request.O, "Korvan Systems");
    EXPECT_STREQ(request.OU, "");
    EXPECT_STREQ(request.CN, "localhost");
    EXPECT_STREQ(request.emailAddress, "");
    EXPECT_EQ(request.version, 0);
    EXPECT_STREQ(request.keyUsage, "");
    // A valid host form raises no message box.
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(CertDialogs, CountryNamesGiveTheirCodeAndNoSelectionLeavesTheFieldEmpty) {
    const struct {
        const char* name;  // null: no selection
        const char* code;
    } cases[] = {
        {"Korea, Democratic People's Republic of", "KP"},
        {"Netherlands Antilles", "AN"},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        CertRequest request{};
        // C is filled with x and no terminator, so a form that wrote only a prefix, or nothing,
        // fails the check. strnlen keeps that read inside the array.
        std::memset(request.C, 'x', sizeof request.C);  // whatever was there is replaced
        ASSERT_EQ(RunForm(request, 0, script,
                          [&](Dialog& d) {
                              auto* country = d.Item<QComboBox>(M::kCountry);
                              // Index -1 clears the selection. findText also gives -1 for a name
                              // missing from the list, so an unknown name would silently run the
                              // empty-code case.
                              country->setCurrentIndex(
                                  c.name ? country->findText(QString::fromLatin1(c.name)) : -1);
                              d.ClickButton(IDOK);
                          }),
                  IDOK);
        EXPECT_EQ(std::string(request.C, strnlen(request.C, sizeof request.C)), c.code);
    }
}

TEST_F(CertDialogs, FieldsAreCutToTheirCapacityAtACharacterBoundary) {
    const QString hangul = QString::fromUtf8("\xED\x95\x9C");  // 3 bytes in UTF-8
    CertRequest request{};
    ASSERT_EQ(RunForm(request, 0, script,
                      [&](Dialog& d) {
                          Type(d, M::kOrganisation, QString(100, QLatin1Char('o')));
                          Type(d, M::kUnit, QStringLiteral("a") + hangul.repeated(21));  // 64
                          Type(d, M::kLocality, hangul.repeated(21));                    // 63
                          Type(d, M::kEmail, QString(200, QLatin1Char('e')));
                          Type(d, M::kCommonName, QString(64, QLatin1Char('c')));
                          d.ClickButton(IDOK);
                      }),
              IDOK);
    // Going by O and CN, each field holds 63 bytes plus a terminator. OU is typed as 1 + 21 × 3 =
    // 64 bytes, so its last character is dropped whole, leaving 61 bytes rather than a split
    // sequence. L is exactly 63 bytes and stays whole. emailAddress is cut at 159 bytes.
    EXPECT_EQ(std::string(request.O), std::string(63, 'o'));
    EXPECT_EQ(std::string(request.OU), "a" + hangul.repeated(20).toStdString());
    EXPECT_EQ(std::string(request.L), hangul.repeated(21).toStdString());
    EXPECT_EQ(std::string(request.emailAddress), std::string(159, 'e'));
    EXPECT_EQ(std::string(request.CN), std::string(63, 'c'));
    EXPECT_EQ(request.subjectKeyIdentifier[0], '\0');  // nothing ran over into the next field
}

TEST_F(CertDialogs, ClientFormNeedsBothCaFilesCertificateFirst) {
    ScopedFileDialogAnswers files(
        {QStringLiteral("/ca/inter.key"), QStringLiteral("/ca/inter.pem")});
    CertRequest request{};
    std::strcpy(request.CN, "client-7");
    CDlgCertMake form;
    form.m_pRequest = &request;
    form.m_nNeedsCA = 1;
    // The certificate path is checked before the key path. With neither file, or with only the
    // key, the warning names the CA; with only the certificate (next test), it names the key. Each
    // refused OK keeps the form open. The file answers are used in request order, so the key
    // button, pressed first, takes the .key path.
    script.When(M::kTemplate, [&](Dialog& d) {
        EXPECT_TRUE(d.GetDlgItem(M::kOpenCaCert)->isEnabled());
        d.ClickButton(IDOK);  // neither file
        d.ClickButton(M::kOpenCaKey);
        EXPECT_EQ(d.GetDlgItemText(M::kCaKeyPath), "/ca/inter.key");
        d.ClickButton(IDOK);  // only the key
        d.ClickButton(M::kOpenCaCert);
        EXPECT_EQ(d.GetDlgItemText(M::kCaCertPath), "/ca/inter.pem");
        d.ClickButton(IDOK);
    });
    ASSERT_EQ(form.DoModal(), IDOK);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, "There is no intermediate CA.");
    EXPECT_EQ(boxes.Calls()[1].text, "There is no intermediate CA.");
    EXPECT_EQ(boxes.Calls()[0].flags, MB_ICONEXCLAMATION);
    EXPECT_EQ(form.m_strCAKeyPath, "/ca/inter.key");
    EXPECT_EQ(form.m_strCACertPath, "/ca/inter.pem");
    // A CA-signed request gets the fixed count that CertificateDays(true, …) gives.
    EXPECT_EQ(request.days, 7305);
    ASSERT_EQ(files.Requests().size(), 2u);
    // The key button uses the pem file filter and the certificate button the plain one. The first
    // request is an open dialog, not a save dialog.
    EXPECT_EQ(files.Requests()[0].filter, "pem file(*.pem)|*.pem||");
    EXPECT_EQ(files.Requests()[1].filter, "file(*.pem)|*.pem||");
    EXPECT_FALSE(files.Requests()[0].save);
}

TEST_F(CertDialogs, ClientFormWithoutTheKeyPathNamesTheKey) {
    ScopedFileDialogAnswers files({QStringLiteral("/ca/inter.pem")});
    CertRequest request{};
    const int result = RunForm(request, 1, script, [](Dialog& d) {
        d.ClickButton(M::kOpenCaCert);
        d.ClickButton(IDOK);
        // The first OK is refused with a warning and the form stays open, so IDCANCEL is what ends
        // it.
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "There is no intermediate CA key.");
    EXPECT_EQ(request.days, 0);  // a cancelled form fills nothing
}

TEST_F(CertDialogs, SelectEndsOnlyWithBothFiles) {
    // std::nullopt answers the second file dialog as cancelled, so the third answer goes to the
    // second key press.
    ScopedFileDialogAnswers files(
        {QStringLiteral("/c/host.pem"), std::nullopt, QStringLiteral("/c/host.key")});
    CDlgCertSelect select;
    int okPresses = 0;
    script.When(CDlgCertSelect::kTemplate, [&](Dialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select certificate");
        d.ClickButton(CDlgCertSelect::kOpenCert);
        d.ClickButton(IDOK);  // only the certificate: nothing happens
        ++okPresses;
        d.ClickButton(CDlgCertSelect::kOpenKey);  // cancelled: no change
        EXPECT_EQ(d.GetDlgItemText(CDlgCertSelect::kKeyPath), "");
        d.ClickButton(CDlgCertSelect::kOpenKey);
        EXPECT_EQ(d.GetDlgItemText(CDlgCertSelect::kCertPath), "/c/host.pem");
        EXPECT_EQ(d.GetDlgItemText(CDlgCertSelect::kKeyPath), "/c/host.key");
        d.ClickButton(IDOK);
    });
    EXPECT_EQ(select.DoModal(), IDOK);
    EXPECT_EQ(okPresses, 1);
    EXPECT_EQ(select.m_strCertPath, "/c/host.pem");
    EXPECT_EQ(select.m_strKeyPath, "/c/host.key");
    ASSERT_EQ(files.Requests().size(), 3u);
    // Here the certificate button uses the plain filter and the key button the pem file filter.
    // The cancelled request in the middle is not checked.
    EXPECT_EQ(files.Requests()[0].filter, "file(*.pem)|*.pem||");
    EXPECT_EQ(files.Requests()[2].filter, "pem file(*.pem)|*.pem||");
}

TEST_F(CertDialogs, SelectWithOnlyTheCertificateStaysOpen) {
    ScopedFileDialogAnswers files({QStringLiteral("/c/host.pem")});
    CDlgCertSelect select;
    script.When(CDlgCertSelect::kTemplate, [](Dialog& d) {
        d.ClickButton(CDlgCertSelect::kOpenCert);
        d.ClickButton(IDOK);
        d.ClickButton(IDCANCEL);
    });
    EXPECT_EQ(select.DoModal(), IDCANCEL);
}

TEST_F(CertDialogs, InfoShowsTheTextWithSingleLineBreaks) {
    // Null and empty text both show nothing. CR LF and a lone CR each become one LF, so a blank
    // line stays a single empty line. UTF-8 bytes are decoded as UTF-8.
    const struct {
        const char* text;
        QString shown;
    } cases[] = {
        {nullptr, QString()},
        {"", QString()},
        {"Issuer :\r\n    commonName = Root\r\n\r\nValidity :\r\n",
         "Issuer :\n    commonName = Root\n\nValidity :\n"},
        {"a\nb\rc", "a\nb\nc"},
        {"\xEC\xBD\x94\xEB\xB0\x98", QString::fromUtf8("\xEC\xBD\x94\xEB\xB0\x98")},
    };
    for (const auto& c : cases) {
        CDlgCertInfo info;
        info.m_pText = c.text;
        // The callback is registered again for each case before DoModal, and captures the current
        // case by reference.
        script.When(CDlgCertInfo::kTemplate, [&](Dialog& d) {
            auto* edit = d.Item<QPlainTextEdit>(CDlgCertInfo::kText);
            EXPECT_EQ(edit->toPlainText(), c.shown);
            EXPECT_TRUE(edit->isReadOnly());
            EXPECT_TRUE(edit->font().fixedPitch());
            EXPECT_EQ(d.windowTitle(), "Certificate information");
            d.ClickButton(IDOK);
        });
        EXPECT_EQ(info.DoModal(), IDOK);
    }
    // The text never reads past the page's 8,192-byte buffer, terminated or not.
    std::vector<char> full(CERT_TEXT_SIZE, 'x');
    EXPECT_EQ(CertificateTextForDisplay(full.data()).size(), CERT_TEXT_SIZE);
}

}  // namespace
}  // namespace mxbeacon
