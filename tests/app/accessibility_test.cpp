// The Preferences dialog as assistive technology sees it, in both languages: radios keep the
// radio-button role and the combos are named by the static text before them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include <QLabel>

#include "app/about_dlg.h"
#include "app/dlg_preferences.h"
#include "platform/ui/controls.h"
#include "shared/app_settings.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

// The dialog is created fresh after each SetLanguage, so the roles and names checked come from
// that language's resources.
TEST(Accessibility, PreferencesRolesAndNamesInBothLanguages) {
    // Gives this test its own configuration folder and the program's resources in English.
    test::ConfigHome home;
    struct Control {
        int id;
        QAccessible::Role role;
        const char* english;
        const char* korean;
    };
    // Each row pairs a control id with its expected role and its expected names in both languages.
    const Control controls[] = {
        {CDlgPreferences::kUnicast, QAccessible::RadioButton, "Unicast", "유니캐스트"},
        {CDlgPreferences::kMulticast, QAccessible::RadioButton, "Multicast", "멀티캐스트"},
        {CDlgPreferences::kBroadcast, QAccessible::RadioButton, "Broadcast", "브로드캐스트"},
        {CDlgPreferences::kTime, QAccessible::ComboBox, "Response time", "응답 시간"},
        {CDlgPreferences::kLanguage, QAccessible::ComboBox, "Language", "언어"},
    };
    for (int language : {platform::kLangEnglish, platform::kLangKorean}) {
        SCOPED_TRACE(language);
        platform::Resources::Instance().SetLanguage(language);
        CDlgPreferences dialog;
        ASSERT_TRUE(dialog.Create(nullptr));
        for (const Control& c : controls) {
            SCOPED_TRACE(c.id);
            // A null interface fails the ASSERT and ends the test at that control.
            QAccessibleInterface* a =
                QAccessible::queryAccessibleInterface(dialog.GetDlgItem(c.id));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), c.role);
            // Names are compared as UTF-8 literals decoded into QString, so the Korean text must
            // match exactly.
            const char* name = language == platform::kLangKorean ? c.korean : c.english;
            EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(name));
        }
        // The layer's groups keep the radios exclusive.
        ASSERT_TRUE(dialog.ClickButton(CDlgPreferences::kMulticast));
        ASSERT_TRUE(dialog.ClickButton(CDlgPreferences::kUnicast));
        EXPECT_EQ(
            dialog.GetCheckedRadioButton(CDlgPreferences::kUnicast, CDlgPreferences::kBroadcast),
            CDlgPreferences::kUnicast);
    }
}

QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // "(none)" stands in when no interface exists, so a failed comparison prints readable text and
    // nothing is dereferenced.
    return a != nullptr ? a->text(QAccessible::Name) : QStringLiteral("(none)");
}

// The About box's version texts follow their labels; a screen reader reads the versions, not
// the labels again, also once the program has changed them.
TEST(Accessibility, AboutBoxVersionsAreNamedByTheirOwnText) {
    test::ConfigHome home;
    // The global is saved before the test overwrites it with "2.2.0", and restored after the loop.
    const QString version = g_appVersionText;
    g_appVersionText = QStringLiteral("2.2.0");
    for (const auto& [language, label] : {std::pair{platform::kLangEnglish, "mxBeacon, Version"},
                                          std::pair{platform::kLangKorean, "mxBeacon 버전"}}) {
        SCOPED_TRACE(language);
        platform::Resources::Instance().SetLanguage(language);
        CAboutDlg about;
        ASSERT_TRUE(about.Create(nullptr));
        QWidget* program = about.GetDlgItem(CAboutDlg::kProgramVersion);
        QWidget* library = about.GetDlgItem(CAboutDlg::kLibraryVersion);
        EXPECT_EQ(AccessibleName(program), QStringLiteral("2.2.0"));
        EXPECT_EQ(AccessibleName(library), CAboutDlg::LibraryVersionText());
        EXPECT_FALSE(CAboutDlg::LibraryVersionText().isEmpty());
        // The label has no id checked here, so any QLabel whose accessible name equals the label
        // text counts.
        const QList<QLabel*> labels = about.findChildren<QLabel*>();
        const QString labelText = QString::fromUtf8(label);
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) {
            return AccessibleName(l) == labelText;
        })) << label;
        // The text is changed after creation; the name must follow the current text, not the text
        // at creation.
        about.SetDlgItemText(CAboutDlg::kProgramVersion, QStringLiteral("2.3.1"));
        EXPECT_EQ(AccessibleName(program), QStringLiteral("2.3.1"));
    }
    // Later tests expect English and the saved version text.
    platform::Resources::Instance().SetLanguage(platform::kLangEnglish);
    g_appVersionText = version;
}

// In every dialog of both languages a static text is named by its own current text, never by
// another control's; edits, combos, lists and address controls are named by the static text
// before them.
TEST(Accessibility, EveryStaticTextIsNamedByItsOwnText) {
    test::ConfigHome home;
    platform::Resources& resources = platform::Resources::Instance();
    for (int language : {platform::kLangEnglish, platform::kLangKorean}) {
        resources.SetLanguage(language);
        const std::vector<int> ids = resources.DialogIds(language);
        // A minimum count keeps an empty or short id list from letting the test pass without
        // checking dialogs.
        ASSERT_GT(ids.size(), 20u);
        for (int id : ids) {
            SCOPED_TRACE(testing::Message() << language << " dialog " << id);
            platform::Dialog dialog(id);
            ASSERT_TRUE(dialog.Create(nullptr));
            const std::vector<platform::ControlTemplate>& controls = dialog.Template().controls;
            // Starts at 1 because each control is compared with the template entry just before it.
            for (std::size_t i = 1; i < controls.size(); ++i) {
                const platform::ControlTemplate& c = controls[i];
                const platform::ControlTemplate& before = controls[i - 1];
                QWidget* w = dialog.GetDlgItem(c.id);
                // Skips controls without an id or widget, and those not preceded by a static.
                if (c.id < 0 || w == nullptr || before.cls != "static") continue;
                // Classes named by a static must carry its text with the mnemonic stripped and
                // trimmed. Any other class must not take a non-empty static's text as its name.
                if (platform::NamedByStaticText(c.cls)) {
                    EXPECT_EQ(AccessibleName(w), platform::StripMnemonic(before.text).trimmed())
                        << c.id;
                } else if (!before.text.isEmpty()) {
                    EXPECT_NE(AccessibleName(w), platform::StripMnemonic(before.text).trimmed())
                        << c.id;
                }
            }
            int statics = 0;
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                // A label showing a pixmap is skipped because it has no text to be named by.
                if (!label->pixmap().isNull()) continue;  // an icon
                ++statics;
                EXPECT_EQ(AccessibleName(label), platform::StripMnemonic(label->text()))
                    << label->text().toStdString();
                // Setting a new text checks that the name follows the label's current text.
                label->setText(QStringLiteral("changed"));
                EXPECT_EQ(AccessibleName(label), QStringLiteral("changed"));
            }
            // When the template has a static, at least one text label must exist, so the label
            // loop above really checked something.
            if (std::any_of(controls.begin(), controls.end(),
                            [](const auto& c) { return c.cls == "static"; })) {
                EXPECT_GT(statics, 0);
            }
        }
    }
    resources.SetLanguage(platform::kLangEnglish);
}

}  // namespace
}  // namespace mxbeacon
