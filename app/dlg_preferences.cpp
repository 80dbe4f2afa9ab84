/*
 * Shows and stores the search preferences in g_appSettings: the answer mode as radio buttons, the
 * answer time as a combo of numbers, and the language.
 */
#include "app/dlg_preferences.h"

#include "platform/ui/resources.h"
#include "shared/app_settings.h"

namespace mxbeacon {

bool CDlgPreferences::OnInitDialog() {
    Dialog::OnInitDialog();
    m_comboTime = Item<QComboBox>(kTime);
    m_comboLanguage = Item<QComboBox>(kLanguage);
    AppSettings& s = g_appSettings;

    // The mode is an offset from kUnicast; for example, responseType 1 checks the button after
    // kUnicast.
    CheckRadioButton(kUnicast, kBroadcast, kUnicast + s.responseType);
    EnableDlgItem(kBroadcast, false);  // broadcast answers cannot be chosen here

    // A stored time that matches no item's number leaves no item selected.
    m_comboTime->setCurrentIndex(-1);
    for (int i = 0; i < m_comboTime->count(); ++i) {
        if (m_comboTime->itemText(i).toInt() == s.responseTime) {
            m_comboTime->setCurrentIndex(i);
            break;
        }
    }
    // Korean is item 0 and English is item 1; any other stored language shows no selection, and OK
    // keeps it unchanged.
    const int languageIndex = s.language == platform::kLangKorean    ? 0
                              : s.language == platform::kLangEnglish ? 1
                                                                     : -1;
    m_comboLanguage->setCurrentIndex(languageIndex);
    return true;
}

void CDlgPreferences::OnOK() {
    AppSettings& s = g_appSettings;
    // Without a selected time, the stored time becomes 0.
    s.responseTime = m_comboTime->currentIndex() >= 0 ? m_comboTime->currentText().toInt() : 0;
    if (m_comboLanguage->currentIndex() == 0) s.language = platform::kLangKorean;
    if (m_comboLanguage->currentIndex() == 1) s.language = platform::kLangEnglish;
    // With no button checked (a stored mode outside the three) the mode stays as it was.
    if (const int checked = GetCheckedRadioButton(kUnicast, kBroadcast); checked != 0) {
        s.responseType = checked - kUnicast;
    }
    EndDialog(platform::IDOK);
}

}  // namespace mxbeacon
