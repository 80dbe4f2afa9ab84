/*
 * ConfigHome points XDG_CONFIG_HOME at a fresh temporary folder for its lifetime. It registers the
 * program resources once, selects English and resets g_appSettings. IniPath, WriteIni and ReadIni
 * give tests the profile file inside that folder.
 */
#pragma once
// A private per-user configuration folder for one test, and the program's resources.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include "platform/ui/resources.h"
#include "res/program_resources.h"
#include "shared/app_settings.h"

namespace mxbeacon::test {

class ConfigHome {
  public:
    ConfigHome() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        platform::Resources& r = platform::Resources::Instance();
        if (!r.HasLanguage(platform::kLangEnglish)) RegisterProgramResources();
        r.SetLanguage(platform::kLangEnglish);
        g_appSettings = AppSettings{};
    }
    // The variable is unset rather than restored to an earlier value; dir_ is destroyed after this
    // body runs.
    ~ConfigHome() { qunsetenv("XDG_CONFIG_HOME"); }

    QString IniPath() const { return dir_.path() + QStringLiteral("/mxBeacon/mxBeacon.ini"); }
    void WriteIni(const QByteArray& text) const {
        QDir().mkpath(dir_.path() + QStringLiteral("/mxBeacon"));
        QFile f(IniPath());
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    QByteArray ReadIni() const {
        QFile f(IniPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

  private:
    QTemporaryDir dir_;
};

}  // namespace mxbeacon::test
