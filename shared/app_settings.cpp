/*
 * Keeps the preferences in an .ini file in the per-user config folder through ProfileFile. Loading
 * reads [Online] Path, [List] Head1 to Head3 and the [Preference] numbers, with a default for each
 * missing key, and records in the settings whether the file could not be read. Saving opens the
 * file again, refuses if it was unreadable at the load or is now, then sets its keys and saves.
 * The global record and texts are shared by the rest of the program.
 */
#include "shared/app_settings.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdio>

#include "shared/profile_file.h"

namespace mxbeacon {

AppSettings g_appSettings;
QString g_appVersionText;
QString g_osNameText;

namespace {
const QString kPreference = QStringLiteral("Preference");
const QString kList = QStringLiteral("List");
const QString kOnline = QStringLiteral("Online");

// Only reports; the file is neither repaired nor replaced.
void ReportUnreadable(const QString& path, const QString& reason, const char* consequence) {
    std::fprintf(stderr, "mxbeacon: %s cannot be read (%s): %s, and the file is left as it is\n",
                 qPrintable(path), qPrintable(reason), consequence);
}
}  // namespace

QString GetProgramFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/mxBeacon");
}

QString GetIniFilePath() {
    const QString folder = GetProgramFolder();
    // The folder is created on every call, and a failure is not checked.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/mxBeacon.ini");
}

void LoadAppSettings(AppSettings& settings) {
    const ProfileFile ini(GetIniFilePath());
    // The flag stays in the record, so a later SaveAppSettings on the same record refuses to
    // write.
    settings.iniUnreadable = ini.state() == ProfileFile::State::kUnreadable;
    if (settings.iniUnreadable) {
        ReportUnreadable(GetIniFilePath(), ini.ReadError(), "the program starts on its defaults");
    }
    // Each text is read with a cap of this many units.
    const int n = AppSettings::kTextUnits;
    settings.path = ini.GetString(kOnline, QStringLiteral("Path"), QString(), n);
    settings.head1 = ini.GetString(kList, QStringLiteral("Head1"), QString(), n);
    settings.head2 = ini.GetString(kList, QStringLiteral("Head2"), QString(), n);
    settings.head3 = ini.GetString(kList, QStringLiteral("Head3"), QString(), n);
    // These defaults (1, 1, 0, 780, 500) apply to missing keys and differ from the struct's zero
    // initial values.
    settings.responseType = ini.GetInt(kPreference, QStringLiteral("Response Type"), 1);
    settings.responseTime = ini.GetInt(kPreference, QStringLiteral("Response Time"), 1);
    settings.language = ini.GetInt(kPreference, QStringLiteral("Language"), 0);
    settings.width = ini.GetInt(kPreference, QStringLiteral("Width"), 780);
    settings.height = ini.GetInt(kPreference, QStringLiteral("Height"), 500);
}

bool SaveAppSettings(const AppSettings& settings) {
    // What could not be read is not known: writing would lose it.
    if (settings.iniUnreadable) return false;
    // Opened again at save time, so the lines not set below come from the file as it is now.
    ProfileFile ini(GetIniFilePath());
    if (ini.state() == ProfileFile::State::kUnreadable) {
        ReportUnreadable(GetIniFilePath(), ini.ReadError(), "the preferences are not saved");
        return false;
    }
    ini.Set(kPreference, QStringLiteral("Response Type"), QString::number(settings.responseType));
    ini.Set(kPreference, QStringLiteral("Response Time"), QString::number(settings.responseTime));
    ini.Set(kPreference, QStringLiteral("Language"), QString::number(settings.language));
    ini.Set(kPreference, QStringLiteral("Width"), QString::number(settings.width));
    ini.Set(kPreference, QStringLiteral("Height"), QString::number(settings.height));
    ini.Set(kList, QStringLiteral("Head1"), settings.head1);
    ini.Set(kList, QStringLiteral("Head2"), settings.head2);
    ini.Set(kList, QStringLiteral("Head3"), settings.head3);
    // The caller sees whether the save succeeded.
    return ini.Save();
}

}  // namespace mxbeacon
