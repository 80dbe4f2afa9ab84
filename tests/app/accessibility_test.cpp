// The Preferences dialog as assistive technology sees it, in both languages: radios keep the
// radio-button role and the combos are named by the static text before them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include "app/dlg_preferences.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

TEST(Accessibility, PreferencesRolesAndNamesInBothLanguages) {
    test::ConfigHome home;
    struct Control {
        int id;
        QAccessible::Role role;
        const char* english;
        const char* korean;
    };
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
            QAccessibleInterface* a =
                QAccessible::queryAccessibleInterface(dialog.GetDlgItem(c.id));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), c.role);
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

}  // namespace
}  // namespace mxbeacon
