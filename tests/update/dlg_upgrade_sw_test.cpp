// The About box and the program update against a local HTTPS server: the installer and its
// detached signature (made per run with the openssl command line) land in the update folder,
// the verified installer goes to the desktop's opener and the main window is asked to close;
// anything unverified is deleted and nothing is started.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/dlg_upgrade_sw.h"
#include "app/update/https_download.h"
#include "app/update/installer_files.h"
#include "platform/core/event_wait.h"
#include "platform/ui/desktop_open.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "tests/app/app_fixture.h"
#include "tests/update/https_test_server.h"
#include "vexorlib.h"

namespace mxbeacon {
namespace {

using namespace platform;

// Looks up a resource string by id and gives an empty string when it is absent, so the expected
// message box texts below come from the same table the dialogs read.
QString Text(int id) {
    return Resources::Instance().LoadString(id).value_or(QString());
}

// Makes deterministic bytes whose value depends only on the index and the seed, e.g. i = 2 with
// seed 1 gives 27. The i / 509 term shifts the sequence every 509 bytes so it does not simply
// repeat every 256, and seed 2 gives different content of the same size for the mismatched
// signature.
QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>(i * 13 + seed + i / 509);
    return b;
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An installer signing key pair made with the openssl command line.
struct SigningKey {
    // Holds key.pem, pub.der and the files Sign writes; all of them are removed when the key
    // object goes.
    QTemporaryDir dir;
    // Hex of the raw public point, 130 characters when key generation succeeded, or empty when
    // either openssl step failed.
    QByteArray pointHex;
    SigningKey() {
        const QString key = dir.path() + "/key.pem";
        const QString pub = dir.path() + "/pub.der";
        if (!test::RunOpenSsl(
                {"ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", key}) ||
            !test::RunOpenSsl({"ec", "-in", key, "-pubout", "-outform", "DER", "-out", pub})) {
            return;
        }
        // A P-256 uncompressed point is 65 bytes (one prefix byte and two 32-byte coordinates) and
        // ends the DER public key, so the last 65 bytes are the point.
        pointHex = ReadAll(pub).right(65).toHex();
    }
    // Writes the content to a file and has openssl produce a SHA-256 ECDSA signature over it;
    // returns an empty array if writing or signing fails. Each call reuses the same two file
    // names, overwriting the previous ones.
    QByteArray Sign(const QByteArray& content) const {
        const QString in = dir.path() + "/content";
        const QString sig = dir.path() + "/content.sig";
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(content);
        // Closing flushes the bytes before openssl reads the file.
        f.close();
        if (!test::RunOpenSsl(
                {"dgst", "-sha256", "-sign", dir.path() + "/key.pem", "-out", sig, in})) {
            return {};
        }
        return ReadAll(sig);
    }
};

// The main window: counts the WM_CLOSE it is sent.
class MainStandIn : public Window<QWidget> {
  public:
    int closes = 0;

  protected:
    // WM_CLOSE is counted and swallowed so the window stays alive for the later assertions;
    // everything else goes to the normal handling.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CLOSE) {
            ++closes;
            return 0;
        }
        return MessageTarget::WindowProc(msg, wParam, lParam);
    }
};

// The HTTPS server, signing key and installer are built once for the whole suite; each test gets
// its own config home, cache folder and installed key.
class ProgramUpdate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        web = new test::HttpsTestServer;
        key = new SigningKey;
        ASSERT_TRUE(web->Started());
        // 130 hex digits means the 65-byte point was read, so the key generation worked.
        ASSERT_EQ(key->pointHex.size(), 130);
        installer = Pattern(300'000, 1);
        web->Put("/dl/mxbeacon_2.3.0.deb", installer);
        // Only this installer carries a signature over its own bytes; bad.deb carries one over the
        // seed-2 pattern, and nosig.deb has no .sig at all.
        web->Put("/dl/mxbeacon_2.3.0.deb.sig", key->Sign(installer));
        web->Put("/dl/bad.deb", installer);
        web->Put("/dl/bad.deb.sig", key->Sign(Pattern(300'000, 2)));
        web->Put("/dl/nosig.deb", installer);
        // 5000 characters, longer than the notice the dialog shows, so the truncation to
        // kNoticeChars can be checked.
        web->Put("/dl/notice.txt", QByteArray(5000, 'n'));
    }
    static void TearDownTestSuite() {
        delete key;
        delete web;
    }
    void SetUp() override {
        // Redirects the cache home so the update folder lands under the temporary cache, as
        // Folder() expects.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        g_appVersionText = QStringLiteral("2.2.0");
        // The locator is read from the test server; Offer writes its content per test.
        g_appSettings.path = web->Url("/vexor_resource_locator.txt");
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // Writes a two-line locator in which the first line belongs to another product and must be
    // skipped. The second line's key is upper case while RunUpdate uses mxBeacon, so a match
    // depends on a case-insensitive comparison.
    static void Offer(const QString& version, const QString& path, const QString& notice) {
        web->Put("/vexor_resource_locator.txt", QStringLiteral("other,x,9.0,https,y,a,/a,null\n"
                                                               "MXBEACON,x,%1,https,y,%2,%3,%4\n")
                                                    .arg(version, web->Host(), path, notice)
                                                    .toUtf8());
    }
    QString Folder() const { return cache.path() + "/mxBeacon/update"; }
    // Counts only regular and system files named mxBeacon_*, so the mxBeacon_dir folder and the
    // mxBeacon_link symlink are left out.
    QStringList Downloads() const {
        return QDir(Folder()).entryList({"mxBeacon_*"},
                                        QDir::Files | QDir::System | QDir::NoSymLinks);
    }
    // Runs the update dialog alone; returns its result.
    int RunUpdate(CDlgUpgradeSW& dlg) {
        dlg.locatorKey = QStringLiteral("mxBeacon");
        dlg.currentVersion = g_appVersionText;
        ScopedModalScript script(20000);  // a hung dialog fails instead of blocking
        return dlg.DoModal();
    }

    test::ConfigHome home;
    QTemporaryDir cache;
    // Installs the suite key for every test; a nested ScopedInstallerKey in a test overrides it.
    ScopedInstallerKey keyInUse{key->pointHex};
    static test::HttpsTestServer* web;
    static SigningKey* key;
    static QByteArray installer;
};
test::HttpsTestServer* ProgramUpdate::web = nullptr;
SigningKey* ProgramUpdate::key = nullptr;
QByteArray ProgramUpdate::installer;

TEST_F(ProgramUpdate, AboutBoxStartsTheVerifiedInstallerAndClosesTheMainWindow) {
    // The offered path differs in case from the file stored on the server, yet the download is
    // expected as mxBeacon_2.3.0.deb.
    Offer("2.3.0", "/Dl/MXBEACON_2.3.0.DEB", "Notice /dl/notice.txt");
    // Earlier downloads go; whatever else is in the folder stays.
    ASSERT_TRUE(QDir().mkpath(Folder() + "/mxBeacon_dir"));
    // An older download, which must be removed, next to files that must survive.
    QFile(Folder() + "/mxBeacon_2.1.0.deb").open(QIODevice::WriteOnly);
    QFile(Folder() + "/notes.txt").open(QIODevice::WriteOnly);
    QFile(cache.path() + "/target").open(QIODevice::WriteOnly);
    // A symlink matching the download pattern; it and its target must both survive the clean-up.
    ASSERT_TRUE(QFile::link(cache.path() + "/target", Folder() + "/mxBeacon_link"));

    MainStandIn main;
    // Yes answers the update question, and OK dismisses the notice box.
    ScopedMessageBoxAnswers boxes({IDYES, IDOK});
    // Records the paths handed to the desktop opener instead of opening them.
    ScopedDesktopOpenAnswers opener;
    ScopedModalScript script(20000);
    script.When(CAboutDlg::kTemplate, [](Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(CAboutDlg::kProgramVersion), "2.2.0");
        EXPECT_EQ(d.GetDlgItemText(CAboutDlg::kLibraryVersion), QStringLiteral("%1.%2.%3")
                                                                    .arg(GetMajorVersion())
                                                                    .arg(GetMinorVersion())
                                                                    .arg(GetBuildVersion()));
        EXPECT_EQ(d.GetDlgItem(CAboutDlg::kUpdate)->toolTip(), "Check for update");
        d.ClickButton(CAboutDlg::kUpdate);
    });
    CAboutDlg about(&main);
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(script.TimedOut(), 0);

    const QString path = Folder() + "/mxBeacon_2.3.0.deb";
    ASSERT_EQ(opener.Paths(), std::vector<QString>{path});
    EXPECT_EQ(ReadAll(path), installer);
    // The close request may arrive after the About box returns, so it is awaited for up to 5
    // seconds.
    EXPECT_TRUE(WaitWhile([&] { return main.closes == 0; }, 5000));
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[0].text, Text(137) + "\r\n2.2.0 --> 2.3.0");
    // The 5000-character notice shows cut to kNoticeChars characters.
    EXPECT_EQ(boxes.Calls()[1].text, QString(CDlgUpgradeSW::kNoticeChars, u'n'));
    EXPECT_EQ(Downloads(), QStringList({"mxBeacon_2.3.0.deb"}));
    EXPECT_TRUE(QFileInfo(Folder() + "/mxBeacon_dir").isDir());
    EXPECT_TRUE(QFileInfo(Folder() + "/notes.txt").exists());
    EXPECT_TRUE(QFileInfo(Folder() + "/mxBeacon_link").isSymLink());
    EXPECT_TRUE(QFileInfo(cache.path() + "/target").exists());
    // 0x0077 covers Qt's read, write and execute flags for group and others.
    EXPECT_EQ(QFileInfo(Folder()).permissions() & 0x0077, 0);  // others: nothing
}

TEST_F(ProgramUpdate, UnverifiedInstallersAreDeletedAndNothingIsStarted) {
    struct Case {
        const char* what;
        const char* path;
        QByteArray keyHex;
        bool downloads;
    };
    // The downloads field marks the cases where an installer is fetched and then rejected, rather
    // than never fetched.
    const Case cases[] = {
        {"signature of other content", "/dl/bad.deb", key->pointHex, true},
        {"no signature", "/dl/nosig.deb", key->pointHex, true},
        {"another key", "/dl/mxbeacon_2.3.0.deb", SigningKey().pointHex, true},
        {"no key in the build", "/dl/mxbeacon_2.3.0.deb", "", false},
        {"installer missing", "/dl/none.deb", key->pointHex, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Offer("2.3.0", c.path, "null");
        // An empty hex means the build carries no installer key.
        ScopedInstallerKey k(c.keyHex);
        ScopedMessageBoxAnswers boxes({IDYES});
        ScopedDesktopOpenAnswers opener;
        CDlgUpgradeSW dlg;
        EXPECT_EQ(RunUpdate(dlg), IDCANCEL);
        EXPECT_TRUE(Downloads().isEmpty());
        EXPECT_TRUE(opener.Paths().empty());
        ASSERT_FALSE(boxes.Calls().empty());
        // When an installer was fetched, or no key is present, the last box is Text(167). When the
        // installer is missing, the question is the only box, so the last text equals the first.
        EXPECT_EQ(boxes.Calls().back().text,
                  c.downloads || c.keyHex.isEmpty() ? Text(167) : boxes.Calls()[0].text);
    }
}

// The offered version counts as newer only when it is numerically above 2.2.0, component by
// component.
TEST_F(ProgramUpdate, OnlyANewerVersionIsOffered) {
    const struct {
        const char* offered;
        bool asked;
    } cases[] = {{"2.2", false}, {"1.9.9", false}, {"2.10.0", true}};
    // 2.2 equals 2.2.0 and 1.9.9 is lower, so neither is asked about. 2.10.0 is asked about
    // because 10 > 2, even though the string "2.10" sorts before "2.2".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offered);
        Offer(c.offered, "/dl/none.deb", "null");
        // No declines every update, so nothing is downloaded.
        ScopedMessageBoxAnswers boxes({IDNO});
        CDlgUpgradeSW dlg;
        EXPECT_EQ(RunUpdate(dlg), IDCANCEL);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, c.asked ? Text(137) + "\r\n2.2.0 --> " + c.offered
                                                 : Text(139) + "\r\nVersion : 2.2.0");
    }
    // An unreachable locator gives the single Text(136) box.
    g_appSettings.path = web->Url("/missing.txt");
    ScopedMessageBoxAnswers boxes;
    CDlgUpgradeSW dlg;
    EXPECT_EQ(RunUpdate(dlg), IDCANCEL);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, Text(136));
}

TEST_F(ProgramUpdate, CancelStopsTheDownloadAndDeletesThePart) {
    // The stall fault path, so the transfer stops partway and can be cancelled.
    Offer("2.3.0", "/fault/stall/dl/mxbeacon_2.3.0.deb", "null");
    ScopedMessageBoxAnswers boxes({IDYES});
    ScopedDesktopOpenAnswers opener;
    CDlgUpgradeSW dlg;
    QTimer cancel;
    // Polls every 20 ms and clicks Cancel only once the progress reads half of the 300000 bytes,
    // so cancelling happens mid-download.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (dlg.ProgressText() == "(150000 / 300000)") dlg.ClickButton(IDCANCEL);
    });
    cancel.start(20);
    EXPECT_EQ(RunUpdate(dlg), IDCANCEL);
    // A nonzero bar shows progress was drawn before the cancel.
    EXPECT_GT(dlg.BarWidth(), 0);
    EXPECT_EQ(dlg.ProgressText(), "(150000 / 300000)");
    // The partial file is deleted, not left in the update folder.
    EXPECT_TRUE(Downloads().isEmpty());
    EXPECT_TRUE(opener.Paths().empty());
}

TEST(UpdateBar, StaysWithinItsFrameForAnySize) {
    test::ConfigHome home;
    // The bar is 288 pixels at full size and truncates, not rounds: 10M of 40M gives 72, and 2^29
    // - 1 of 2^29 gives 287. A zero total gives 0, and more written than the total is held at 288.
    const struct {
        qint64 written, total;
        int width;
    } cases[] = {
        {0, 0, 0},
        {5, 0, 0},
        {10'000'000, 40'000'000, 72},
        {40'000'000, 40'000'000, 288},
        {536'870'912, 536'870'912, 288},
        {536'870'911, 536'870'912, 287},
        {600, 500, 288},
    };
    CDlgUpgradeSW dlg;
    for (const auto& c : cases) {
        dlg.SetProgress(c.written, c.total);
        EXPECT_EQ(dlg.BarWidth(), c.width) << c.written << " / " << c.total;
    }
}

TEST(InstallerSignature, CheckedAgainstTheOpenSslSigner) {
    QTemporaryDir dir;
    SigningKey signer;
    SigningKey other;
    const QByteArray content = Pattern(100'000, 3);
    const QString path = dir.path() + "/mxBeacon_1.deb";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const QByteArray signature = signer.Sign(content);
    // Turns the hex back into the raw 65-byte point the check takes.
    const QByteArray key = QByteArray::fromHex(signer.pointHex);
    QByteArray flipped = signature;
    // Flipping the lowest bit of the last byte must make the signature fail.
    flipped[flipped.size() - 1] = static_cast<char>(flipped.back() ^ 1);
    EXPECT_TRUE(VerifyInstallerSignature(path, signature, key));
    EXPECT_FALSE(VerifyInstallerSignature(path, flipped, key));
    // A signature cut by three bytes must be refused.
    EXPECT_FALSE(VerifyInstallerSignature(path, signature.left(signature.size() - 3), key));
    EXPECT_FALSE(VerifyInstallerSignature(path, signature, QByteArray::fromHex(other.pointHex)));
    // A valid signature over different content must not pass.
    EXPECT_FALSE(VerifyInstallerSignature(path, signer.Sign(content + "x"), key));
    // A file that does not exist fails rather than passing.
    EXPECT_FALSE(VerifyInstallerSignature(path + ".missing", signature, key));
}

}  // namespace
}  // namespace mxbeacon
