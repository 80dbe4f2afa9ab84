#pragma once
// The user-interface language: a Windows-style language identifier (1033 English, 1042 Korean).

#include <QLocale>

namespace mxbeacon {

// The identifier of a locale's language (its primary language with the default sublanguage);
// 0 for a language the table does not know.
int LanguageIdForLocale(const QLocale& locale);
int SystemDefaultLanguage();

// True when the program's string table has string 102 in exactly that language.
bool HasLanguageResources(int language);

// The language to run in: the configured one, else the system's; English when the program has
// no resources in it.
int ResolveLanguage(int configured, int systemDefault);

}  // namespace mxbeacon
