/*
 * Runs the program's start-up and main window. PrepareProgram makes sure the English resources
 * exist, loads the preferences and settles the language. CmxBeaconApp::Run then calls
 * InitInstance, which builds the main window, runs it modally and records a failure in the exit
 * code that ExitInstance returns.
 */
#include "app/mxbeacon_app.h"

#include <cstdio>

#include "app/cmxbeacon_dlg.h"
#include "app/language.h"
#include "app/os_version.h"
#include "platform/ui/resources.h"
#include "res/program_resources.h"
#include "shared/app_settings.h"

namespace mxbeacon {

bool PrepareProgram() {
    platform::Resources& resources = platform::Resources::Instance();
    // Resources are registered only when English is not already present; if registering fails,
    // start-up stops.
    if (!resources.HasLanguage(platform::kLangEnglish) && !RegisterProgramResources()) {
        std::fprintf(stderr, "mxbeacon: the program's resources are damaged\n");
        return false;
    }
    // Loading starts from a default record rather than from whatever the global held before.
    g_appSettings = AppSettings{};
    LoadAppSettings(g_appSettings);
    // The resolved language stays in the record, so the .ini file holds it after the first exit.
    g_appSettings.language = ResolveLanguage(g_appSettings.language, SystemDefaultLanguage());

    int major = 0;
    int minor = 0;
    // The resolved language is applied to the resources only when the system version could be
    // read.
    if (DetectSystemVersion(major, minor) == 1) resources.SetLanguage(g_appSettings.language);
    return true;
}

bool CmxBeaconApp::InitInstance() {
    if (!PrepareProgram()) {
        exitCode_ = 1;
        return false;
    }
    std::unique_ptr<platform::Dialog> main =
        factory_ ? factory_() : std::make_unique<CmxBeaconDlg>();
    // Exit code 1 only when DoModal fails and the window has no template.
    if (main->DoModal() < 0 && main->Template().id == 0) exitCode_ = 1;  // template missing
    return false;
}

int CmxBeaconApp::Run() {
    // InitInstance's return value is ignored; the exit code comes from ExitInstance.
    InitInstance();
    return ExitInstance();
}

}  // namespace mxbeacon
