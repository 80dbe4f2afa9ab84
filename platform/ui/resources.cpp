/*
 * Holds the program's parsed scripts by language, and its binary resources by type and identifier,
 * in one process-wide instance. AddScript merges each script into the table of its language.
 * SetLanguage picks the language that lookups try first and swaps Qt's own translations to match.
 * FindDialog and FindMenu fall back to English when the current language lacks an identifier,
 * while FindString, Script and DialogIds look only in the named language.
 */
#include "platform/ui/resources.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace platform {
namespace {

// The name of Qt's translation files for a language identifier; empty for English, the language
// Qt is written in, and for languages the program has no resources in.
QString QtTranslationName(int language) {
    // Only Korean has a Qt translation name; every other language answers empty.
    return language == kLangKorean ? QStringLiteral("qtbase_ko") : QString();
}

// Installs Qt's own translations of `language` in place of the ones installed before.
void UseQtTranslations(int language) {
    static QPointer<QTranslator> installed;
    static QString installedName;
    if (QCoreApplication::instance() == nullptr) return;
    const QString name = QtTranslationName(language);
    // Does nothing when the same name is already in place, unless its translator has since been
    // destroyed, which turns the QPointer null.
    if (name == installedName && (name.isEmpty() || installed != nullptr)) return;
    delete installed.data();  // a translator removes itself from the application
    // The name is recorded before loading, so a failed load leaves installed null and the next
    // call with the same name tries again.
    installedName = name;
    if (name.isEmpty()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;  // not installed: Qt's windows stay in English
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

}  // namespace

Resources& Resources::Instance() {
    static Resources resources;
    return resources;
}

bool Resources::AddScript(const QByteArray& text, ScriptError* error) {
    std::optional<ResourceScript> parsed = ParseResourceScript(text, error);
    if (!parsed) return false;
    // Scripts of one language accumulate. map::merge leaves an identifier that is already present
    // with its earlier definition, and the repeat is dropped along with parsed.
    ResourceScript& into = scripts_[parsed->language];
    into.language = parsed->language;
    into.strings.merge(parsed->strings);
    into.dialogs.merge(parsed->dialogs);
    into.menus.merge(parsed->menus);
    return true;
}

void Resources::AddBinary(const std::string& type, int id, QByteArray data) {
    binaries_[{type, id}] = std::move(data);
}

void Resources::SetLanguage(int language) {
    language_ = language;
    UseQtTranslations(language);
}

void Resources::Clear() {
    scripts_.clear();
    binaries_.clear();
    // Also returns Qt's translations to English, which removes any installed translator.
    SetLanguage(kLangEnglish);
}

const ResourceScript* Resources::Script(int language) const {
    const auto it = scripts_.find(language);
    return it == scripts_.end() ? nullptr : &it->second;
}

std::optional<QString> Resources::FindString(int language, int id) const {
    const ResourceScript* script = Script(language);
    if (script == nullptr) return std::nullopt;
    const auto it = script->strings.find(id);
    if (it == script->strings.end()) return std::nullopt;
    return it->second;
}

template <class T>
const T* Resources::FindInLanguage(int id, std::map<int, T> ResourceScript::*table) const {
    // Tries the current language first, then English; when English is current it is searched twice
    // with the same result.
    for (int language : {language_, kLangEnglish}) {
        if (const ResourceScript* script = Script(language)) {
            const auto it = (script->*table).find(id);
            if (it != (script->*table).end()) return &it->second;
        }
    }
    return nullptr;
}

const DialogTemplate* Resources::FindDialog(int id) const {
    return FindInLanguage(id, &ResourceScript::dialogs);
}

const MenuTemplate* Resources::FindMenu(int id) const {
    return FindInLanguage(id, &ResourceScript::menus);
}

std::vector<int> Resources::DialogIds(int language) const {
    std::vector<int> ids;
    if (const ResourceScript* script = Script(language)) {
        // The identifiers come out in ascending order, because the map is sorted.
        for (const auto& [id, dialog] : script->dialogs) ids.push_back(id);
    }
    return ids;
}

QByteArray Resources::FindBinary(const std::string& type, int id) const {
    const auto it = binaries_.find({type, id});
    // An unknown type or identifier answers an empty array.
    return it == binaries_.end() ? QByteArray() : it->second;
}

}  // namespace platform
