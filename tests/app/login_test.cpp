// The login dialog's byte limits and focus, and the in-memory login cache.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/login_cache.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "shared/dlg_login.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::ScopedMessageBoxAnswers;
using platform::ScopedModalScript;

// 32 bytes in UTF-8 are the limit; Korean syllables take three bytes each, so ten fit and
// eleven do not, though eleven characters are well inside the edit's character limit.
TEST(LoginDialog, LimitsAreUtf8BytesAndTheRefusedFieldGetsTheFocus) {
    test::ConfigHome home;
    // U+AD00 takes three bytes in UTF-8, so ten give 30 bytes and eleven give 33. The password of
    // 32 single-byte letters sits exactly at the limit and passes.
    const QString ten = QString(10, QChar(0xAD00));     // 30 bytes
    const QString eleven = QString(11, QChar(0xAD00));  // 33 bytes
    struct Case {
        QString id;
        QString password;
        std::vector<QString> boxes;
        int focus;  // the edit focused after the first OK
    };
    const Case cases[] = {
        {ten, QString(32, 'p'), {}, 0},
        {eleven, QStringLiteral("pw"), {QStringLiteral("The ID is too long.")}, CDlgLogin::kID},
        {QStringLiteral("admin"),
         eleven,
         {QStringLiteral("The password is too long.")},
         CDlgLogin::kPassword},
    };
    // A fresh script and answer recorder for each case, so message boxes counted in one case do
    // not show in the next.
    for (const Case& c : cases) {
        ScopedModalScript script;
        ScopedMessageBoxAnswers answers;
        int focused = 0;
        script.When(CDlgLogin::kTemplate, [&](Dialog& d) {
            d.Item<QLineEdit>(CDlgLogin::kID)->setText(c.id);
            d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(c.password);
            // Enter is OK.
            QTest::keyClick(d.Item<QLineEdit>(CDlgLogin::kPassword), Qt::Key_Return);
            // A refusal shows its message box, answered by the recorder, and leaves the dialog
            // open. The focus is read then, and Cancel ends the loop so DoModal returns.
            if (d.isVisible()) {  // still open: the refusal kept it
                QWidget* focus = d.focusWidget();
                // -1 means the focus is on neither edit, so a wrong focus fails the comparison
                // below.
                focused = focus == d.GetDlgItem(CDlgLogin::kID)         ? CDlgLogin::kID
                          : focus == d.GetDlgItem(CDlgLogin::kPassword) ? CDlgLogin::kPassword
                                                                        : -1;
                d.ClickButton(platform::IDCANCEL);
            }
        });
        CDlgLogin login;
        const int result = login.DoModal();
        // Accepted input ends with OK; a refused case ends through the Cancel clicked above.
        EXPECT_EQ(result, c.boxes.empty() ? platform::IDOK : platform::IDCANCEL);
        ASSERT_EQ(answers.Calls().size(), c.boxes.size());
        if (!c.boxes.empty()) {
            EXPECT_EQ(answers.Calls()[0].text, c.boxes[0]);
            EXPECT_EQ(answers.Calls()[0].caption, QStringLiteral("mxBeacon"));
            EXPECT_EQ(focused, c.focus);
        } else {
            EXPECT_EQ(login.m_strID, c.id);
            EXPECT_EQ(login.m_strPassword, c.password);
        }
    }
}

// The password edit gets the focus only when an ID is preset and the password is empty; in every
// other case it goes to the ID.
TEST(LoginDialog, PresetValuesAndThePasswordFocusWhenOnlyTheIdIsKnown) {
    test::ConfigHome home;
    struct Case {
        QString id;
        QString password;
        int focus;
    };
    const Case cases[] = {
        {QStringLiteral("admin"), QString(), CDlgLogin::kPassword},
        {QStringLiteral("admin"), QStringLiteral("pw"), CDlgLogin::kID},
        {QString(), QString(), CDlgLogin::kID},
    };
    for (const Case& c : cases) {
        ScopedModalScript script;
        script.When(CDlgLogin::kTemplate, [&](Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(CDlgLogin::kID), c.id);
            EXPECT_EQ(d.GetDlgItemText(CDlgLogin::kPassword), c.password);
            EXPECT_EQ(d.Item<QLineEdit>(CDlgLogin::kPassword)->echoMode(), QLineEdit::Password);
            // The ID's length is printed to tell the cases apart on failure.
            EXPECT_EQ(d.focusWidget(), d.GetDlgItem(c.focus)) << c.id.size();
            d.ClickButton(platform::IDCANCEL);
        });
        CDlgLogin login;
        login.m_strID = c.id;
        login.m_strPassword = c.password;
        EXPECT_EQ(login.DoModal(), platform::IDCANCEL);
        EXPECT_EQ(login.m_strID, c.id);  // Cancel hands back what was preset
    }
}

TEST(LoginCache, KeysWithoutColonsComparedExactly) {
    // The cache is global, so it is emptied first; this test does not depend on earlier ones.
    FreeLoginCache();
    EXPECT_TRUE(AddDefaultLogin("00:11:22:aa:bb:cc", "admin", "first"));
    // Colons are removed from keys, so this is the same key as "001122aabbcc". The add is refused
    // and the first entry's values stay.
    EXPECT_FALSE(AddDefaultLogin("001122aabbcc", "other", "second"));     // same key
    // Case is kept, so the upper-case address is a second entry and the cache holds two.
    EXPECT_TRUE(AddDefaultLogin("00:11:22:AA:BB:CC", "upper", "third"));  // case counts
    ASSERT_EQ(LoginCacheSize(), 2u);

    const LoginCacheEntry* entry = FindLogin("001122aabbcc");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->key, "001122aabbcc");
    EXPECT_STREQ(entry->password, "first");
    // Found through the same colon-free key; both the ID and the password are replaced.
    UpdateLogin("00:11:22:aa:bb:cc", "op", "changed");
    EXPECT_STREQ(FindLogin("001122aabbcc")->id, "op");
    EXPECT_STREQ(FindLogin("001122aabbcc")->password, "changed");
    UpdateLogin("ff:ff", "x", "y");  // no entry: nothing
    EXPECT_EQ(FindLogin("ffff"), nullptr);
    EXPECT_EQ(LoginCacheSize(), 2u);

    // Longer texts are cut to their fields, a UTF-8 character never split.
    const std::string longMac(40, 'a');
    const std::string korean = "\xea\xb0\x80";  // one syllable, three bytes
    std::string longPassword;
    for (int i = 0; i < 11; ++i) longPassword += korean;  // 33 bytes
    EXPECT_TRUE(
        AddDefaultLogin(longMac.c_str(), std::string(40, 'i').c_str(), longPassword.c_str()));
    entry = FindLogin(longMac.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->key), std::string(23, 'a'));
    EXPECT_EQ(std::string(entry->id), std::string(32, 'i'));
    EXPECT_EQ(std::string(entry->password).size(), 30u);

    // Freeing also resets the first-try credential to empty strings.
    FreeLoginCache();
    EXPECT_EQ(LoginCacheSize(), 0u);
    EXPECT_EQ(FindLogin("001122aabbcc"), nullptr);
    EXPECT_STREQ(FirstTryCredential.id, "");
    EXPECT_STREQ(FirstTryCredential.password, "");
}

}  // namespace
}  // namespace mxbeacon
