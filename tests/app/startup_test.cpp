/*
 * Checks the program's start-up from language choice to the preferences file it writes back, and
 * the preferences dialog. Most tests drive the real `CmxBeaconApp` or `CDlgPreferences`: a
 * `ScopedModalScript` handler is registered for a dialog template before the dialog runs, and the
 * handler acts on the dialog while it is open. `RunProgram` joins the two: it registers the main
 * window's handler, runs the app, and expects every scripted step used and none timed out. Results
 * are read afterwards from the global `g_appSettings` and from the ini file behind
 * `test::ConfigHome`.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QFileInfo>
#include <QMenuBar>

#include "app/cmxbeacon_dlg.h"
#include "app/dlg_preferences.h"
#include "app/language.h"
#include "app/mxbeacon_app.h"
#include "app/os_version.h"
#include "platform/ui/menu.h"
#include "platform/ui/modal_script.h"
#include "shared/profile_file.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using platform::ScopedModalScript;

// The cases give the rule: a configured id of 0 falls to the system id, and whichever id is chosen
// must have resources or 1033 is used. For example, {1031, 1042} gives 1033, not the system's
// 1042, because a configured id without resources goes straight to 1033.
TEST(Language, ConfiguredElseSystemElseEnglish) {
    test::ConfigHome home;
    struct Case {
        int configured;
        int system;
        int expected;
    };
    const Case cases[] = {{0, 1033, 1033},    {0, 1042, 1042},    {0, 1031, 1033},
                          {1042, 1033, 1042}, {1031, 1042, 1033}, {0, 0, 1033},
                          {2057, 1042, 1033}};
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveLanguage(c.configured, c.system), c.expected)
            << c.configured << "/" << c.system;
    }
    EXPECT_TRUE(HasLanguageResources(1042));
    EXPECT_FALSE(HasLanguageResources(1031));
    EXPECT_EQ(LanguageIdForLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)), 1042);
    // An English locale from any country maps to 1033. German maps to 1031 even though 1031 has no
    // resources, so the mapping ignores resources and `ResolveLanguage` drops the id later.
    EXPECT_EQ(LanguageIdForLocale(QLocale(QLocale::English, QLocale::UnitedKingdom)), 1033);
    EXPECT_EQ(LanguageIdForLocale(QLocale(QLocale::German)), 1031);
}

// Every template of the program builds in both languages with all of its controls, and the two
// languages carry the same strings.
TEST(ProgramResources, EveryTemplateBuildsInBothLanguages) {
    test::ConfigHome home;
    platform::Resources& r = platform::Resources::Instance();
    // A template present in only one language fails here, before any dialog is built.
    ASSERT_EQ(r.DialogIds(1033), r.DialogIds(1042));
    ASSERT_FALSE(r.DialogIds(1033).empty());
    for (int language : {1033, 1042}) {
        // The resource language is process-wide, so it is set back to 1033 after the loop for the
        // tests that follow.
        r.SetLanguage(language);
        for (int id : r.DialogIds(language)) {
            Dialog dialog(id);
            // A failed `ASSERT` ends the whole test, so the first template that cannot be built
            // stops all later checks.
            ASSERT_TRUE(dialog.Create(nullptr)) << id;
            for (const platform::ControlTemplate& c : r.FindDialog(id)->controls) {
                // Only controls with an id of 0 or more are looked up by id; controls with
                // negative ids are not checked.
                if (c.id >= 0) {
                    EXPECT_NE(dialog.GetDlgItem(c.id), nullptr) << id << "/" << c.id;
                }
            }
            EXPECT_GT(dialog.ClientSize().width(), 0);
        }
        // Each string id from 100 to 199 must exist in both languages or in neither.
        for (int string = 100; string < 200; ++string) {
            EXPECT_EQ(r.FindString(1033, string).has_value(),
                      r.FindString(1042, string).has_value())
                << string;
        }
    }
    r.SetLanguage(1033);
}

TEST(SystemVersion, KernelVersionTexts) {
    int major = -1;
    int minor = -1;
    // The suffix after "6.1" is ignored, and the first two numbers fill `major` and `minor`.
    EXPECT_TRUE(ParseKernelVersion(QStringLiteral("6.1.0-13-amd64"), major, minor));
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_FALSE(ParseKernelVersion(QStringLiteral("unknown"), major, minor));
    // A lone number with no minor part fails like text with no digits.
    EXPECT_FALSE(ParseKernelVersion(QStringLiteral("7"), major, minor));
    EXPECT_EQ(major, 6);  // unchanged on failure
    // With the 6 and 1 parsed above, the detected version number is expected to be 1.
    EXPECT_EQ(DetectSystemVersion(major, minor), 1);
    EXPECT_FALSE(g_osNameText.isEmpty());
}

// Declared ahead so the one-argument overload below can forward to it.
void RunProgram(ScopedModalScript& script, const std::function<void(Dialog&)>& onMain);

// Runs the program's start-up with the main window ended by `onMain`.
void RunProgram(const std::function<void(Dialog&)>& onMain) {
    // Gives tests that script only the main window a script of their own.
    ScopedModalScript script;
    RunProgram(script, onMain);
}

void RunProgram(ScopedModalScript& script, const std::function<void(Dialog&)>& onMain) {
    // The handler must be registered before `Run` so it is in place when the main window opens.
    script.When(CmxBeaconDlg::kTemplate, onMain);
    CmxBeaconApp app;
    // `Run` must return 0, and afterwards no scripted handler may be left unused or have timed
    // out.
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.TimedOut(), 0);
}

// 1031 has no resources, so the run falls back to 1033, shows English menus, and replaces the
// file's 1031 with 1033 on the way out.
TEST(StartUp, ALanguageWithoutResourcesRunsInEnglishAndEnglishIsWrittenBack) {
    test::ConfigHome home;
    home.WriteIni("[Preference]\nLanguage=1031\n");
    RunProgram([](Dialog& main) {
        EXPECT_EQ(platform::Resources::Instance().Language(), 1033);
        EXPECT_EQ(main.MenuBar()->actions().at(0)->text(), QStringLiteral("&Advanced"));
        main.close();
    });
    const ProfileFile ini(home.IniPath());
    EXPECT_EQ(ini.Get(QStringLiteral("Preference"), QStringLiteral("Language")),
              QStringLiteral("1033"));
    // The version text is also checked once the program has run.
    EXPECT_EQ(g_appVersionText, QStringLiteral("2.2.0"));
}

TEST(StartUp, KoreanFromTheFileGivesKoreanWindowsAndMenus) {
    test::ConfigHome home;
    // The width and height here differ from the 780 and 500 that `OwnKeys` uses, so the checks
    // below show they were read and written back as given.
    home.WriteIni("[Preference]\nLanguage=1042\nWidth=790\nHeight=540\n");
    RunProgram([](Dialog& main) {
        EXPECT_EQ(platform::Resources::Instance().Language(), 1042);
        EXPECT_EQ(main.MenuBar()->actions().at(0)->text(), QStringLiteral("고급(&A)"));
        EXPECT_EQ(main.GetDlgItemText(1003), QStringLiteral("저장"));
        main.close();
    });
    const ProfileFile ini(home.IniPath());
    EXPECT_EQ(ini.Get(QStringLiteral("Preference"), QStringLiteral("Language")),
              QStringLiteral("1042"));
    EXPECT_EQ(ini.Get(QStringLiteral("Preference"), QStringLiteral("Width")),
              QStringLiteral("790"));
    EXPECT_EQ(ini.Get(QStringLiteral("Preference"), QStringLiteral("Height")),
              QStringLiteral("540"));
}

TEST(StartUp, MainWindowOpensPreferencesAndGraysTheDeviceCommandsWithoutADevice) {
    test::ConfigHome home;
    ScopedModalScript script;
    // While the main window is open, this handler runs when the preferences dialog opens; time
    // index 3 is the entry for 8.
    script.When(CDlgPreferences::kTemplate, [](Dialog& d) {
        d.Item<QComboBox>(CDlgPreferences::kTime)->setCurrentIndex(3);  // "8"
        d.ClickButton(platform::IDOK);
    });
    RunProgram(script, [](Dialog& main) {
        QAction* preferences = platform::FindMenuItem(main.MenuBar(), CmxBeaconDlg::kPreferences);
        ASSERT_NE(preferences, nullptr);
        // `WM_INITMENU` is sent before any menu state is read, so the states checked are the ones
        // the window sets when it handles that message.
        main.SendMessage(platform::WM_INITMENU);
        EXPECT_TRUE(preferences->isEnabled());
        EXPECT_TRUE(platform::FindMenuItem(main.MenuBar(), 32776)->isEnabled());
        // With no device connected, these commands must be grayed while 32776 and Preferences stay
        // enabled.
        for (int id : {32771, 32772, 32773, 32774, 32784}) {
            EXPECT_FALSE(platform::FindMenuItem(main.MenuBar(), id)->isEnabled()) << id;
        }
        // Triggering Preferences opens the dialog, whose scripted handler picks 8 and presses OK,
        // before the main window is closed.
        preferences->trigger();
        main.close();
    });
    // The choice must reach both the in-memory settings and the file's "Response Time" key.
    EXPECT_EQ(g_appSettings.responseTime, 8);
    const ProfileFile ini(home.IniPath());
    EXPECT_EQ(ini.Get(QStringLiteral("Preference"), QStringLiteral("Response Time")),
              QStringLiteral("8"));
}

// The preferences file after a start and a close of the program.

// What the program writes back when the file holds its own values already, with `end` after
// each line.
QByteArray OwnKeys(const QByteArray& end) {
    // The ten lines of the program's own keys, in the order it writes them. The LF form is the
    // unchanged baseline, and `OwnKeys("\r\n")` builds the CRLF files.
    QByteArray out;
    for (const char* line : {"[Preference]", "Response Type=1", "Response Time=4", "Language=1033",
                             "Width=780", "Height=500", "[List]", "Head1=MAC:110,IP:110",
                             "Head2=MAC:110,IP:110", "Head3=MAC:110,IP:110"}) {
        out += QByteArray(line) + end;
    }
    return out;
}

// Lines the program does not own keep every byte, whatever their encoding; only a key whose value
// changes gets a new line, with the file's line end; values read as UTF-8 where they are UTF-8.
TEST(PreferencesFile, StartAndCloseKeepEveryLineTheProgramDoesNotChange) {
    const QByteArray own = OwnKeys("\n");
    // A null `after` means the file must come back byte for byte as `before`. `path` is what the
    // settings must hold for [Online] Path, and is empty where the file has none.
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after;
        QString path;  // [Online] Path as read
    } cases[] = {
        {"Latin-1 line",
         "[Online]\nPath=/home/Jos\xE9/locator.txt\n" + own,
         {},
         QString::fromUtf8("/home/Jos\xC3\xA9/locator.txt")},
        {"EUC-KR comment",
         "; \xC7\xD1\xB1\xDB \xB8\xDE\xB8\xF0\n" + own + "[Other]\nName=\xB0\xAA\n",
         {},
         {}},
        {"UTF-8 lines",
         "; \xEB\xA9\x94\xEB\xAA\xA8\n[Online]\nPath=https://example.invalid/\xED\x95\x9C.txt\n" +
             own + "[Other]\nName=\xEA\xB0\x92\n",
         {},
         QString::fromUtf8("https://example.invalid/\xED\x95\x9C.txt")},
        {"the program's own lines spelt otherwise",
         "[preference]\nresponse type = 1\n"
         "Response Time=\"4\"\nLanguage=1033\nWidth=780\nHeight=500\n[List]\n"
         "Head1=MAC:110,IP:110\nHead2=MAC:110,IP:110\nHead3=MAC:110,IP:110\n",
         {},
         {}},
        {"CRLF, a changed key",
         OwnKeys("\r\n").replace("Language=1033", "Language=1031"),
         OwnKeys("\r\n"),
         {}},
        {"a changed key among bytes of other encodings",
         "; \xC7\xD1\r\n" + OwnKeys("\r\n").replace("Response Type=1", "Response Type=x\xE9"),
         "; \xC7\xD1\r\n" + OwnKeys("\r\n"),
         {}},
        {"no final line end, a section to add",
         "; kept\n[Preference]\nResponse Type=1\nResponse Time=4\nLanguage=1033\nWidth=780\n"
         "Height=500",
         "; kept\n[Preference]\nResponse Type=1\nResponse Time=4\nLanguage=1033\nWidth=780\n"
         "Height=500\n[List]\nHead1=MAC:110,IP:110\nHead2=MAC:110,IP:110\nHead3=MAC:110,IP:110",
         {}},
        {"a missing key, no final line end",
         "[Preference]\r\nResponse Type=1\r\nResponse Time=4\r\nLanguage=1033\r\nWidth=780\r\n"
         "[List]\r\nHead1=MAC:110,IP:110\r\nHead2=MAC:110,IP:110\r\nHead3=MAC:110,IP:110",
         "[Preference]\r\nResponse Type=1\r\nResponse Time=4\r\nLanguage=1033\r\nWidth=780\r\n"
         "Height=500\r\n[List]\r\nHead1=MAC:110,IP:110\r\nHead2=MAC:110,IP:110\r\n"
         "Head3=MAC:110,IP:110",
         {}},
    };
    // Examples: in the CRLF case, Language=1031 falls back to 1033 and only that line is
    // rewritten, with CRLF. In the missing-key case, Height=500 is inserted after Width with CRLF,
    // and the file still ends without a line end. In the added-section case, [List] follows
    // Height=500 after a "\n", with no final line end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ConfigHome home;
        home.WriteIni(c.before);
        RunProgram([&c](Dialog& main) {
            EXPECT_EQ(g_appSettings.path, c.path);
            // Every case holds Response Time=4, including the lowercase and quoted spelling, so 4
            // shows the file was read rather than defaulted.
            EXPECT_EQ(g_appSettings.responseTime, 4);
            main.close();
        });
        // `QByteArray`'s null check tells a case with no `after` apart from one that expects a
        // given file.
        const QByteArray expected = c.after.isNull() ? c.before : c.after;
        EXPECT_EQ(home.ReadIni(), expected);
    }
}

// A file that is there but cannot be read is never written over: the program starts on its
// defaults and says so on standard error.
void ExpectUnreadableFileKept(const test::ConfigHome& home,
                              const std::function<bool()>& unchanged) {
    ::testing::internal::CaptureStderr();
    // The handler checks the settings while the program is still running, before it writes
    // anything on close.
    RunProgram([](Dialog& main) {
        EXPECT_EQ(g_appSettings.responseTime, 1);  // the default, not the file's 4
        EXPECT_TRUE(g_appSettings.iniUnreadable);
        main.close();
    });
    // Standard error was captured for the whole run; the message must name the exact ini path.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(home.IniPath().toStdString() + " cannot be read"), std::string::npos)
        << said;
    EXPECT_NE(said.find("starts on its defaults"), std::string::npos) << said;
    // The check runs only after the program has exited, so it sees whatever the program left at
    // the path.
    EXPECT_TRUE(unchanged());
}

TEST(PreferencesFile, UnreadableKindsAreLeftAsTheyAre) {
    // Declared outside the cases so the FIFO check, which captures it by reference, has storage
    // that outlives the array.
    struct stat info {};
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        std::function<bool(const QString&)> unchanged;
    } cases[] = {
        {"a folder at the path",
         [](const QString& path) {
             QFile inside(path + "/inside");
             // `write` returns the byte count, and the 16 bytes are exactly "Response Time=4\n",
             // so a short write fails the set-up.
             return QDir().mkpath(path) && inside.open(QIODevice::WriteOnly) &&
                    inside.write("Response Time=4\n") == 16;
         },
         [](const QString& path) {
             QFile inside(path + "/inside");
             // The path must still be a folder, and the file inside it must hold its one line
             // unchanged.
             return QFileInfo(path).isDir() && inside.open(QIODevice::ReadOnly) &&
                    inside.readAll() == "Response Time=4\n";
         }},
        {"a FIFO at the path",
         [](const QString& path) { return ::mkfifo(QFile::encodeName(path), 0600) == 0; },
         [&info](const QString& path) {
             // `lstat` inspects the path itself, so the check fails if anything other than the
             // FIFO now sits at that path.
             return ::lstat(QFile::encodeName(path), &info) == 0 && S_ISFIFO(info.st_mode);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ConfigHome home;
        // The parent folder is made first so that `make` can put its folder or FIFO at the ini
        // path itself.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home.IniPath()).path()));
        ASSERT_TRUE(c.make(home.IniPath()));
        ExpectUnreadableFileKept(home, [&] { return c.unchanged(home.IniPath()); });
    }
}

// A file this user may not read. A process that may read any file (root with
// CAP_DAC_READ_SEARCH) cannot see this; CTest runs the case once more without that capability.
TEST(PreferencesFile, UnreadableForThisUserIsLeftAsItIs) {
    test::ConfigHome home;
    const QByteArray text = "; mine\n" + OwnKeys("\n");
    home.WriteIni(text);
    // Mode 0 removes every permission bit from the file.
    ASSERT_EQ(::chmod(QFile::encodeName(home.IniPath()), 0), 0);
    // If the open still succeeds, permission bits are not enforced for this process, and the case
    // is skipped rather than failed.
    if (QFile file(home.IniPath()); file.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "this process may read any file (CAP_DAC_READ_SEARCH)";
    }
    ExpectUnreadableFileKept(home, [&] {
        ::chmod(QFile::encodeName(home.IniPath()), 0600);
        return home.ReadIni() == text;
    });
}

// `before` is loaded into `g_appSettings`, `act` runs against the open dialog, and the type, time
// and language afterwards are compared with `after`.
struct PreferencesCase {
    const char* name;
    AppSettings before;
    std::function<void(Dialog&)> act;  // runs with the dialog open; ends it
    AppSettings after;
};

// Sets only the three fields the preferences tests compare and leaves the rest of the record
// default-constructed.
AppSettings Settings(int type, int time, int language) {
    AppSettings s;
    s.responseType = type;
    s.responseTime = time;
    s.language = language;
    return s;
}

TEST(Preferences, ShowsAndStoresTheRecord) {
    test::ConfigHome home;
    auto save = [](Dialog& d) { d.ClickButton(platform::IDOK); };
    // In "choices are stored", language index 0 gives 1042, time index 2 gives 4, and Unicast
    // gives type 0. Values the dialog cannot show, such as type 2 or 7 or language 1031, survive
    // an OK unchanged. Time 3, which is not in the list, is saved as 0.
    const PreferencesCase cases[] = {
        {"unchanged save", Settings(1, 4, 1033), save, Settings(1, 4, 1033)},
        {"a time not in the list saves 0", Settings(1, 3, 1033), save, Settings(1, 0, 1033)},
        {"broadcast stays though it cannot be chosen", Settings(2, 1, 1042), save,
         Settings(2, 1, 1042)},
        {"a mode outside the three stays", Settings(7, 1, 1033), save, Settings(7, 1, 1033)},
        {"no language selected keeps it", Settings(0, 1, 1031), save, Settings(0, 1, 1031)},
        {"choices are stored", Settings(1, 1, 1033),
         [](Dialog& d) {
             d.Item<QComboBox>(CDlgPreferences::kLanguage)->setCurrentIndex(0);
             d.Item<QComboBox>(CDlgPreferences::kTime)->setCurrentIndex(2);
             d.ClickButton(CDlgPreferences::kUnicast);
             d.ClickButton(platform::IDOK);
         },
         Settings(0, 4, 1042)},
        {"cancel changes nothing", Settings(1, 1, 1033),
         [](Dialog& d) {
             d.Item<QComboBox>(CDlgPreferences::kLanguage)->setCurrentIndex(0);
             d.ClickButton(platform::IDCANCEL);
         },
         Settings(1, 1, 1033)},
    };
    for (const PreferencesCase& c : cases) {
        // `g_appSettings` is both the dialog's input and its output, so every case starts by
        // resetting it.
        g_appSettings = c.before;
        ScopedModalScript script;
        script.When(CDlgPreferences::kTemplate, c.act);
        CDlgPreferences dialog;
        dialog.DoModal();
        EXPECT_EQ(g_appSettings.responseType, c.after.responseType) << c.name;
        EXPECT_EQ(g_appSettings.responseTime, c.after.responseTime) << c.name;
        EXPECT_EQ(g_appSettings.language, c.after.language) << c.name;
    }
}

TEST(Preferences, InitialStateFollowsTheRecord) {
    test::ConfigHome home;
    struct Case {
        AppSettings settings;
        int checked;
        int timeIndex;
        int languageIndex;
    };
    // Examples: time 2 is index 1 and time 8 is index 3, while a time of 3 or a language of 0
    // selects nothing (-1). Type -1 checks no radio button, which is reported as 0.
    const Case cases[] = {
        {Settings(0, 2, 1042), CDlgPreferences::kUnicast, 1, 0},
        {Settings(2, 8, 1033), CDlgPreferences::kBroadcast, 3, 1},
        {Settings(1, 3, 0), CDlgPreferences::kMulticast, -1, -1},
        {Settings(-1, 1, 1033), 0, 0, 1},
    };
    for (const Case& c : cases) {
        g_appSettings = c.settings;
        ScopedModalScript script;
        script.When(CDlgPreferences::kTemplate, [&c](Dialog& d) {
            EXPECT_EQ(
                d.GetCheckedRadioButton(CDlgPreferences::kUnicast, CDlgPreferences::kBroadcast),
                c.checked);
            // Broadcast is disabled whatever the record's type, including the case where it is the
            // checked button.
            EXPECT_FALSE(d.GetDlgItem(CDlgPreferences::kBroadcast)->isEnabled());
            EXPECT_EQ(d.Item<QComboBox>(CDlgPreferences::kTime)->currentIndex(), c.timeIndex);
            EXPECT_EQ(d.Item<QComboBox>(CDlgPreferences::kLanguage)->currentIndex(),
                      c.languageIndex);
            // The dialog is ended with `IDCANCEL`, so `DoModal` must return that value and store
            // nothing.
            d.EndDialog(platform::IDCANCEL);
        });
        CDlgPreferences dialog;
        EXPECT_EQ(dialog.DoModal(), platform::IDCANCEL);
    }
}

}  // namespace
}  // namespace mxbeacon
