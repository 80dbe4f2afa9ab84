#pragma once
// The resources a program carries: the parsed scripts of each language and binary resources
// (images), with the language that windows and texts are loaded in.

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/resource_script.h"

namespace platform {

inline constexpr int kLangEnglish = 1033;
inline constexpr int kLangKorean = 1042;

class Resources {
  public:
    static Resources& Instance();

    // Adds a script; a language may come in several scripts. False with `error` on a fault.
    bool AddScript(const QByteArray& text, ScriptError* error = nullptr);
    void AddBinary(const std::string& type, int id, QByteArray data);
    void Clear();

    // The language that windows, menus and texts load in; English when none was set. Qt's own
    // windows and texts (file dialogs, an edit's menu) follow it with Qt's translations of that
    // language, when the system has them (Debian's qt6-translations-l10n).
    void SetLanguage(int language);
    int Language() const { return language_; }

    bool HasLanguage(int language) const { return scripts_.count(language) != 0; }
    // The dialog templates that exist in exactly that language.
    std::vector<int> DialogIds(int language) const;
    // The string in exactly that language, or nothing.
    std::optional<QString> FindString(int language, int id) const;
    // In the current language: the template or menu of that language, else the English one.
    const DialogTemplate* FindDialog(int id) const;
    const MenuTemplate* FindMenu(int id) const;
    std::optional<QString> LoadString(int id) const { return FindString(language_, id); }
    // Empty when there is no such resource.
    QByteArray FindBinary(const std::string& type, int id) const;

  private:
    const ResourceScript* Script(int language) const;
    // The resource of the current language, else the English one.
    template <class T>
    const T* FindInLanguage(int id, std::map<int, T> ResourceScript::*table) const;

    std::map<int, ResourceScript> scripts_;
    std::map<std::pair<std::string, int>, QByteArray> binaries_;
    int language_ = kLangEnglish;
};

// The string in the current language; empty when there is none.
inline QString ResourceString(int id) {
    return Resources::Instance().LoadString(id).value_or(QString());
}

}  // namespace platform
