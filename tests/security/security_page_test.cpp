// The Security page against the simulated device: what a connect shows, the hints while typing,
// what Save stores and refuses, the password change, Read, Copy and Delete.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "platform/ui/clipboard.h"
#include "settings/security/dlg_cert_info.h"
#include "tests/certs/openssl_cli.h"
#include "tests/security/security_device.h"

namespace mxbeacon::test {
namespace {

using namespace platform;
using P = CDlgSecurity;

// Fixture that drives the Security page against the simulated device. Each test starts the device
// for a user, password and word, loads the page, works its widgets through the helpers below, then
// checks texts, enabled states, settings.flags, the message boxes recorded in boxes, and what the
// store keeps after StopDevice. Type sets a line edit's text, and that change is what the hint
// checks react to. SelectType sets the certificate type combo and then emits activated itself,
// because Qt emits activated only for a user's choice, not for setCurrentIndex. Tests that loop
// over cases stop the device at the end of each pass before starting the next.
class SecurityPage : public SecurityDeviceTest {
  protected:
    bool Enabled(int id) { return page.GetDlgItem(id)->isEnabled(); }
    bool Shown(int id) { return !page.GetDlgItem(id)->isHidden(); }
    bool Checked(int id) { return page.IsDlgButtonChecked(id); }
    QString Hint() { return page.GetDlgItemText(P::kHint); }
    void Type(int id, const QString& text) { page.Item<QLineEdit>(id)->setText(text); }
    void SelectType(int index) {
        auto* combo = page.Item<QComboBox>(P::kCertType);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

// Traced from the four cases. Only the two logins whose password equals the user name get the
// default-password hint, and only admin gets disabled password edits. Local search shows checked
// only with bits 11 and 12 both set: 0x2800 has just bit 11 and shows unchecked. Remote follows
// bit 13. Network shows checked only when bits 29-31 hold 2; 0xC0001000 holds 6 there and shows
// unchecked. A word carrying kTopBit greys the two search boxes.
TEST_F(SecurityPage, LoadShowsUserPasswordHintsAndAccessFlags) {
    const QString defaultHint = "The default password is set. Change your password.";
    const struct {
        const char* user;
        const char* password;
        std::uint32_t word;
        std::uint32_t flags;
        bool editsEnabled;
        QString hint;
        bool local, network, remote, searchBoxesEnabled;
    } cases[] = {
        {"admin", "admin", 0, 0x00001800u | (2u << 29), false, defaultHint, true, true, false,
         true},
        {"op", "op-secret", 0, 0x00002800u, true, "", false, false, true, true},
        {"op", "op-secret", kTopBit, 0xC0001000u, true, "", false, false, false, false},
        {"guest2", "guest2", kTopBit | 1, 0xFFFFFFFFu, true, defaultHint, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        StartDevice(c.user, c.password, c.word);
        // Set after StartDevice and before LoadPage, so these are the flags the page loads.
        settings.flags = c.flags;
        LoadPage();
        EXPECT_EQ(page.GetDlgItemText(P::kUser), c.user);
        EXPECT_FALSE(Enabled(P::kUser));
        EXPECT_EQ(Enabled(P::kPassword), c.editsEnabled);
        EXPECT_EQ(Enabled(P::kRetype), c.editsEnabled);
        // Both edits start out filled with the login password.
        EXPECT_EQ(page.GetDlgItemText(P::kPassword), c.password);
        EXPECT_EQ(page.GetDlgItemText(P::kRetype), c.password);
        EXPECT_EQ(Hint(), c.hint);
        EXPECT_FALSE(Shown(P::kSavePsk));
        EXPECT_EQ(Checked(P::kLocalSearch), c.local);
        EXPECT_EQ(Checked(P::kNetworkConnection), c.network);
        EXPECT_EQ(Checked(P::kRemoteAccess), c.remote);
        EXPECT_EQ(Enabled(P::kLocalSearch), c.searchBoxesEnabled);
        EXPECT_EQ(Enabled(P::kNetworkConnection), c.searchBoxesEnabled);
        EXPECT_TRUE(Enabled(P::kRemoteAccess));
        StopDevice();
    }
}

// Only a root certificate is present, so only Root enables Read. Root is picked twice, after
// Client and after Host, to show the enable follows each selection. Write, signed write and delete
// stay disabled for every type.
TEST_F(SecurityPage, ReadFollowsTheTypeAndCopyNeedsAClientCertificate) {
    StartDevice("op", "op-secret");
    LoadPage();
    // The device holds root certificate 0 only.
    EXPECT_EQ(page.GetDlgItemText(P::kCertType), "Host");
    EXPECT_FALSE(Enabled(P::kReadCert));
    for (int id : {P::kWriteCert, P::kWriteSignedCert, P::kDeleteCert}) EXPECT_FALSE(Enabled(id));
    EXPECT_EQ(page.GetDlgItemText(P::kClientId), "Client ID : ");
    EXPECT_FALSE(Shown(P::kCopy));
    const struct {
        int type;
        bool readable;
    } types[] = {{P::kClient, false}, {P::kRoot, true}, {P::kHost, false}, {P::kRoot, true}};
    for (const auto& t : types) {
        SelectType(t.type);
        EXPECT_EQ(Enabled(P::kReadCert), t.readable) << t.type;
        for (int id : {P::kWriteCert, P::kWriteSignedCert, P::kDeleteCert}) {
            EXPECT_FALSE(Enabled(id));
        }
    }
    // The script answers the certificate dialog when it opens. The text must begin with the issuer
    // block and contain no two blank lines in a row. Pending() at zero afterwards proves the
    // dialog was actually shown.
    script.When(CDlgCertInfo::kTemplate, [](Dialog& d) {
        const QString text = d.Item<QPlainTextEdit>(CDlgCertInfo::kText)->toPlainText();
        EXPECT_TRUE(text.startsWith("Issuer :\n")) << text.toStdString();
        EXPECT_FALSE(text.contains("\n\n\n")) << text.toStdString();
        d.EndDialog(IDOK);
    });
    EXPECT_TRUE(page.ClickButton(P::kReadCert));
    EXPECT_EQ(script.Pending(), 0u);

    // A client certificate gives the client ID line and Copy.
    CertRequest request{};
    request.days = 1;
    std::strcpy(request.CN, "client-0042");
    // Puts a one-day client certificate with that common name on the device. A reload after
    // Disconnect is needed before the page shows the client ID line and Copy.
    ASSERT_EQ(MakeClientCertification(&request, nullptr, 0, nullptr, 0), 0);
    Disconnect();
    LoadPage();
    EXPECT_EQ(page.GetDlgItemText(P::kClientId), "Client ID : client-0042");
    EXPECT_TRUE(Shown(P::kCopy));
    SelectType(P::kClient);
    EXPECT_TRUE(Enabled(P::kReadCert));
    // Seeding the clipboard shows that Copy replaces it, and a single exclamation box confirms the
    // copy.
    SetClipboardText("before");
    EXPECT_TRUE(page.ClickButton(P::kCopy));
    EXPECT_EQ(GetClipboardText(), "client-0042");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Copied client ID.\r\nclient-0042");
    EXPECT_EQ(boxes.Calls()[0].flags, MB_ICONEXCLAMATION);
}

// Names that are not ASCII: the certificate's text shows them as UTF-8, and the client ID from a
// 63-byte common name keeps the whole characters that fit its 31 bytes.
TEST_F(SecurityPage, HangulNamesReadAsTextAndTheClientIdKeepsWholeCharacters) {
    const QString korvan = QString::fromUtf8("\xEC\xBD\x94\xEB\xA5\xB4\xEB\xB0\x98");  // 코르반
    const QString han = QString::fromUtf8("\xED\x95\x9C");                             // 한
    const QString name = han.repeated(21);  // 63 bytes as UTF-8
    // MakePemPair builds the key and certificate with the openssl command line, and -utf8 makes it
    // read the subject as UTF-8.
    QTemporaryDir dir;
    const auto client =
        testsupport::MakePemPair(dir, "client", "ec", "/C=KR/O=" + korvan + "/CN=" + name,
                                 {"-utf8", "-pkeyopt", "ec_paramgen_curve:P-256"});
    ASSERT_FALSE(client.key.isEmpty());
    StartDevice("op", "op-secret");
    ASSERT_TRUE(Connect());
    ASSERT_EQ(SetClientCertification(client.cert.constData(), static_cast<int>(client.cert.size()),
                                     client.key.constData(), static_cast<int>(client.key.size())),
              1);
    Disconnect();
    LoadPage();
    // Ten Hangul take 30 bytes and an eleventh would make 33, past 31, so the ID is cut at a
    // character boundary, never inside one.
    EXPECT_EQ(page.GetDlgItemText(P::kClientId), "Client ID : " + han.repeated(10));
    SelectType(P::kClient);
    QString shown;
    script.When(CDlgCertInfo::kTemplate, [&shown](Dialog& d) {
        shown = d.Item<QPlainTextEdit>(CDlgCertInfo::kText)->toPlainText();
        d.EndDialog(IDOK);
    });
    EXPECT_TRUE(page.ClickButton(P::kReadCert));
    for (const QString& line :
         {"    organizationName          = " + korvan, "    commonName                = " + name}) {
        EXPECT_EQ(shown.count("\n" + line + "\n"), 2) << line.toStdString();  // issuer, subject
    }
    // Neither a replacement character nor a \U escape may appear, so the names were decoded from
    // UTF-8 rather than mangled or escaped.
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
    EXPECT_FALSE(shown.contains("\\U")) << shown.toStdString();
}

// Retype is reset to op-secret before each case, so the first hint shows how the new password
// compares with it. Under eight characters gives the short hint even when both match. The seven
// Hangul show that length counts characters (7), not bytes (21). An empty password gives mismatch,
// not short, and an empty retype clears the hint.
TEST_F(SecurityPage, HintsWhileTyping) {
    StartDevice("op", "op-secret");
    LoadPage();
    const QString shortHint = "Password is short.", mismatch = "Passwords do not match.";
    const struct {
        const char* password;  // typed into 1050 first
        const char* retype;    // then into 1051
        QString afterPassword, afterRetype;
    } cases[] = {
        {"abc", "abc", shortHint, shortHint},
        {"op-secret", "op-secret", "", ""},
        {"op-secret", "other", "", mismatch},
        {"longer-pass", "op-secret", mismatch, mismatch},
        {"longer-pass", "longer-pass", mismatch, ""},
        {"", "x", mismatch, shortHint},  // an empty password differs from the login password
        {"op-secret", "", "", ""},
        {"\xED\x95\x9C\xEA\xB8\x80\xEB\xB9\x84\xEB\xB2\x88\xED\x98\xB8\xEC\x9E\x85\xEB\x8B\x88",
         "\xED\x95\x9C\xEA\xB8\x80\xEB\xB9\x84\xEB\xB2\x88\xED\x98\xB8\xEC\x9E\x85\xEB\x8B\x88",
         shortHint, shortHint},  // seven Hangul: seven characters, 21 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        Type(P::kRetype, "op-secret");
        Type(P::kPassword, QString::fromUtf8(c.password));
        EXPECT_EQ(Hint(), c.afterPassword);
        Type(P::kRetype, QString::fromUtf8(c.retype));
        EXPECT_EQ(Hint(), c.afterRetype);
    }
}

// Save starts from the flags set after LoadPage and keeps every bit the boxes do not cover. Traced
// for "all off": 0xFFFFFFFF becomes 0x1FFFC7FF, with bits 11-13 and 29-31 cleared. With kTopBit in
// the word, only bit 13 follows its box, taking 0xA0000800 to 0xA0002800.
TEST_F(SecurityPage, SaveStoresTheFlagsAndRefusesBadPasswords) {
    // Eleven characters pass the eight-character minimum, so this password is refused for its byte
    // length alone.
    const QString tooLong = QString::fromUtf8("\xED\x95\x9C").repeated(11);  // 33 bytes
    const struct {
        const char* name;
        std::uint32_t word;
        std::uint32_t flagsBefore;
        bool local, network, remote;
        QString password, retype;
        WPARAM exportOnly;
        int result;
        QString message;
        std::uint32_t flagsAfter;
    } cases[] = {
        {"all on", 0, 0x00000005u, true, true, true, "op-secret", "op-secret", 0, 1, "",
         0x40003805u},
        {"all off keeps bits 0-28", 0, 0xFFFFFFFFu, false, false, false, "op-secret", "op-secret",
         0, 1, "", 0x1FFFC7FFu},
        {"network over 110", 0, 0xC0000000u, false, true, false, "op-secret", "op-secret", 0, 1, "",
         0x40000000u},
        {"top bit leaves 11, 12 and 29-31", kTopBit, 0xA0000800u, true, true, true, "op-secret",
         "op-secret", 0, 1, "", 0xA0002800u},
        {"export with mismatch", 0, 0, true, false, false, "new-password", "other", 1, 1, "",
         0x00001800u},
        {"short", 0, 0, false, false, true, "short", "short", 0, 0,
         "Password is short.\r\nEnter at least 8 characters.", 0x00002000u},
        {"mismatch", 0, 0, false, false, false, "new-password", "new-passwort", 0, 0,
         "Passwords do not match.", 0},
        {"unchanged but retyped wrong", 0, 0, false, false, false, "op-secret", "op-secre", 0, 0,
         "Passwords do not match.", 0},
        {"too long", 0, 0, false, false, false, tooLong, tooLong, 0, 0, "The password is too long.",
         0},
        {"new and good", 0, 0, false, false, false, "new-password", "new-password", 0, 1, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartDevice("op", "op-secret", c.word);
        LoadPage();
        settings.flags = c.flagsBefore;
        page.CheckDlgButton(P::kLocalSearch, c.local);
        page.CheckDlgButton(P::kNetworkConnection, c.network);
        page.CheckDlgButton(P::kRemoteAccess, c.remote);
        Type(P::kPassword, c.password);
        Type(P::kRetype, c.retype);
        const std::size_t before = boxes.Calls().size();
        // Focus is moved away first, so the later check proves that a refusal puts it back on the
        // password edit.
        page.GetDlgItem(P::kCopy)->setFocus();
        // An exportOnly of 1 skips the password checks, so the export case saves despite a
        // mismatched retype. A refused password still leaves the flags stored, as the short case's
        // 0x00002000 shows.
        EXPECT_EQ(Save(c.exportOnly), c.result);
        EXPECT_EQ(settings.flags, c.flagsAfter) << std::hex << settings.flags;
        if (c.message.isEmpty()) {
            EXPECT_EQ(boxes.Calls().size(), before);
        } else {
            ASSERT_EQ(boxes.Calls().size(), before + 1);
            EXPECT_EQ(boxes.Calls().back().text, c.message);
            EXPECT_EQ(boxes.Calls().back().flags, MB_ICONEXCLAMATION);
            EXPECT_EQ(page.focusWidget(), page.GetDlgItem(P::kPassword));
        }
        StopDevice();
    }
}

// For admin both edits are disabled, so Save stores only the remote flag and ApplyPasswordChange
// succeeds without any message box.
TEST_F(SecurityPage, AdminSavesTheFlagsWithItsDisabledEdits) {
    StartDevice("admin", "admin");
    LoadPage();
    page.CheckDlgButton(P::kRemoteAccess, true);
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(settings.flags, 1u << 13);
    EXPECT_EQ(ApplyPasswordChange(&page), 1);
    EXPECT_TRUE(boxes.Calls().empty());
    StopDevice();
    EXPECT_EQ(store.block(kCreds), FixtureBytes("creds_vx200.bin"));  // nothing was written
}

TEST_F(SecurityPage, PasswordChangeStoresTheKeyTheNextLoginUses) {
    StartDevice("op", "op-secret");
    LoadPage();
    EXPECT_EQ(ApplyPasswordChange(&page), 1);  // unchanged: nothing sent

    // A mixed ASCII and Hangul password; Save must accept it before ApplyPasswordChange sends it
    // to the device.
    const QString typed = QString::fromUtf8("n3w-\xEB\xB9\x84\xEB\xB2\x88-pass");
    Type(P::kPassword, typed);
    Type(P::kRetype, typed);
    ASSERT_EQ(Save(), 1);
    EXPECT_EQ(ApplyPasswordChange(&page), 1);
    EXPECT_TRUE(boxes.Calls().empty());
    Disconnect();
    // The fixture's login password is swapped for the new one, so a successful Connect proves the
    // device took the change.
    password = typed.toStdString();
    EXPECT_TRUE(Connect());  // the new password opens the link and logs in
    StopDevice();
    const auto key = store.PasswordKey(3);
    ASSERT_TRUE(key);
    // The stored key must equal PythonPbkdf2 of the typed text and the device's salt, computed
    // independently of the page.
    EXPECT_EQ(Hex(*key), PythonPbkdf2(typed, Salt()));
    EXPECT_EQ(store.refused_writes(), 0);
}

// Save passes because the password itself is valid. Only ApplyPasswordChange meets the refused
// write, returns 0 and shows one box, and PasswordKey(3) stays empty.
TEST_F(SecurityPage, RefusedPasswordWriteIsReported) {
    StartDevice("op", "op-secret", 0, /*refuseWrites=*/true);
    LoadPage();
    Type(P::kPassword, "new-password");
    Type(P::kRetype, "new-password");
    ASSERT_EQ(Save(), 1);
    EXPECT_EQ(ApplyPasswordChange(&page), 0);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Failed to set password.");
    StopDevice();
    EXPECT_FALSE(store.PasswordKey(3));
    EXPECT_EQ(store.refused_writes(), 1);
}

// IDNO is queued as the answer to the confirmation. After it, main.ensures stays 0, CertItem(64)
// is still present once the device stops, and the device records no reboot.
TEST_F(SecurityPage, DeleteAnsweredNoTouchesNothing) {
    StartDevice("op", "op-secret");
    LoadPage();
    SelectType(P::kRoot);
    boxes.Add(IDNO);
    Command(P::kDeleteCert);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, "Are you sure you want to delete?");
    EXPECT_EQ(boxes.Calls()[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(main.ensures, 0);
    StopDevice();
    EXPECT_TRUE(CertItem(64));
    EXPECT_TRUE(server->identity().reboots.empty());
}

}  // namespace
}  // namespace mxbeacon::test
