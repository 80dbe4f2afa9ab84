/*
 * Maps a locale's language to a Windows-style identifier and picks the run language by checking
 * that the string table holds string 102 in it.
 */
#include "app/language.h"

#include "platform/ui/resources.h"

namespace mxbeacon {

int LanguageIdForLocale(const QLocale& locale) {
    switch (locale.language()) {
        case QLocale::English:
            return 0x0409;
        case QLocale::Korean:
            return 0x0412;
        case QLocale::German:
            return 0x0407;
        case QLocale::French:
            return 0x040C;
        case QLocale::Japanese:
            return 0x0411;
        case QLocale::Chinese:
            return 0x0804;
        case QLocale::Spanish:
            return 0x0C0A;
        case QLocale::Italian:
            return 0x0410;
        case QLocale::Russian:
            return 0x0419;
        case QLocale::Portuguese:
            return 0x0416;
        default:
            return 0;
    }
}

int SystemDefaultLanguage() {
    return LanguageIdForLocale(QLocale::system());
}

bool HasLanguageResources(int language) {
    return platform::Resources::Instance().FindString(language, 102).has_value();
}

int ResolveLanguage(int configured, int systemDefault) {
    const int language = configured != 0 ? configured : systemDefault;
    // A configured 0 falls back to the system's identifier, itself 0 for an unlisted language; any
    // result without string 102 becomes platform::kLangEnglish.
    return HasLanguageResources(language) ? language : platform::kLangEnglish;
}

}  // namespace mxbeacon
