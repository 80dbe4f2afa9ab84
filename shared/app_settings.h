#pragma once
// The program's preferences and the per-user .ini file they are kept in.

#include <QString>
#include <cstdint>

namespace mxbeacon {

struct AppSettings {
    // Texts hold at most this many UTF-16 units.
    static constexpr int kTextUnits = 259;

    std::int32_t responseType = 0;  // search answer mode: 0 unicast, 1 multicast, 2 broadcast
    std::int32_t responseTime = 0;  // search response time in seconds
    std::int32_t width = 0;         // main window size in pixels
    std::int32_t height = 0;
    std::int32_t language = 0;  // 1033 English, 1042 Korean; 0 = the system's language
    QString path;               // URL of the resource locator file that replaces the update hosts
    QString head1;              // column layouts of the Local, Remote and USB lists
    QString head2;
    QString head3;

    // Not a preference: set by LoadAppSettings when the .ini file is there but could not be read,
    // so that SaveAppSettings does not replace it with the few keys the program writes.
    bool iniUnreadable = false;
};

// The one record of the running program.
extern AppSettings g_appSettings;
// "2.2.0" once the main window has started; read by the About box and the update dialogs.
extern QString g_appVersionText;
// The operating system's name, for the update dialogs' user agent.
extern QString g_osNameText;

// The per-user program folder (~/.config/mxBeacon); not created here.
QString GetProgramFolder();
// The .ini file in the program folder, which is created when missing (a failure is ignored).
QString GetIniFilePath();

// Fills the record from the .ini file; missing keys give their defaults. A file that is there
// but cannot be read gives every default and is reported on standard error.
void LoadAppSettings(AppSettings& settings);
// Writes [Preference] and [List]; [Online] Path is never written, and every other line keeps its
// bytes. False when the file could not be written, or could not be read (now or at the load),
// in which case it is left as it is.
bool SaveAppSettings(const AppSettings& settings);

}  // namespace mxbeacon
