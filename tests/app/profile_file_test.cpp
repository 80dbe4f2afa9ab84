/*
 * Tests how the profile reader and writer turn .ini text into values and back, both directly
 * through ProfileFile and through LoadAppSettings and SaveAppSettings in a temporary config home.
 * Reading matches section and key names without regard to case, lets the first duplicate section
 * win, and reads numbers and texts with fixed rules. Writing edits the loaded text in place, so
 * comments, unknown keys, line endings and byte-order marks survive. Files over the size limit, or
 * in folders that cannot be written, make Save fail.
 */
#include "shared/profile_file.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <climits>

#include "shared/app_settings.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

// With no file, LoadAppSettings gives the defaults (response 1 and 1, 780 by 500, language 0,
// empty texts) and creates the folder; saving writes only the Preference and List sections, with
// no Online section even for an empty path.
TEST(AppSettingsFile, FreshProfileGivesDefaultsAndSaveWritesNoOnlineSection) {
    test::ConfigHome home;
    AppSettings s;
    LoadAppSettings(s);
    EXPECT_EQ(s.responseType, 1);
    EXPECT_EQ(s.responseTime, 1);
    EXPECT_EQ(s.width, 780);
    EXPECT_EQ(s.height, 500);
    EXPECT_EQ(s.language, 0);
    EXPECT_TRUE(s.path.isEmpty() && s.head1.isEmpty() && s.head3.isEmpty());
    EXPECT_TRUE(QFileInfo(home.IniPath()).dir().exists());  // the folder is made on the way

    s.language = 1033;
    s.head1 = QStringLiteral("MAC:110,IP:90");
    ASSERT_TRUE(SaveAppSettings(s));
    EXPECT_EQ(home.ReadIni(),
              "[Preference]\nResponse Type=1\nResponse Time=1\nLanguage=1033\nWidth=780\n"
              "Height=500\n[List]\nHead1=MAC:110,IP:90\nHead2=\nHead3=\n");
}

// Names match in any case, so "[preference]" and "response type" are found, and an unchanged value
// keeps its own line and spelling; missing keys go at the end of their section, before its blank
// line, and the missing List section goes at the end of the file.
TEST(AppSettingsFile, OtherLinesKeysAndOnlinePathStayWhereTheyWere) {
    test::ConfigHome home;
    home.WriteIni(
        "; my notes\n[Online]\nPath = https://updates.example.invalid/locator.txt \n"
        "[preference]\nresponse type = 0\nExtra=keep me\n\n[Other]\na=b\n");
    AppSettings s;
    LoadAppSettings(s);
    EXPECT_EQ(s.responseType, 0);
    // The Online path is read with its surrounding spaces trimmed.
    EXPECT_EQ(s.path, QStringLiteral("https://updates.example.invalid/locator.txt"));
    s.responseTime = 4;
    // Changing the path in memory leaves the file's Online line as it was.
    s.path = QStringLiteral("changed in memory, never written");
    ASSERT_TRUE(SaveAppSettings(s));
    EXPECT_EQ(home.ReadIni(),
              "; my notes\n[Online]\nPath = https://updates.example.invalid/locator.txt \n"
              "[preference]\nresponse type = 0\nExtra=keep me\nResponse Time=4\nLanguage=0\n"
              "Width=780\nHeight=500\n\n[Other]\na=b\n[List]\nHead1=\nHead2=\nHead3=\n");
}

// GetInt takes an optional sign and leading digits after spaces or a quote, and clamps to INT_MAX
// or INT_MIN; text without digits, an empty value or a line without '=' gives the default.
TEST(ProfileFileValues, NumbersAreReadAsTheirLeadingDigitsElseTheDefault) {
    struct Case {
        const char* line;
        int expected;
    };
    const Case cases[] = {
        {"Width=1024", 1024},
        {"Width=abc", 780},
        {"Width=", 780},
        {"Width= 12px", 12},
        {"Width=-5", -5},
        {"Width=+7", 7},
        {"Width=\"640\"", 640},
        {"Width=99999999999", INT_MAX},
        {"Width=-99999999999", INT_MIN},
        {"width = 3", 3},
        {"Width", 780},
    };
    for (const Case& c : cases) {
        const ProfileFile p = ProfileFile::FromText(QByteArray("[PREFERENCE]\n") + c.line + "\n");
        EXPECT_EQ(p.GetInt(QStringLiteral("Preference"), QStringLiteral("Width"), 780), c.expected)
            << c.line;
    }
}

// A key above the first section header belongs to no section, and "[a]" is the same section as
// "[A]", so the first one's value wins.
TEST(ProfileFileValues, FirstOfDuplicateSectionsWinsAndKeysDoNotLeakAcrossSections) {
    const ProfileFile p =
        ProfileFile::FromText("Loose=1\n[A]\nKey=first\n[B]\nOnlyB=x\n[a]\nKey=second\n");
    EXPECT_EQ(p.Get(QStringLiteral("a"), QStringLiteral("KEY")), QStringLiteral("first"));
    EXPECT_FALSE(p.Get(QStringLiteral("A"), QStringLiteral("OnlyB")));
    EXPECT_FALSE(p.Get(QStringLiteral("A"), QStringLiteral("Loose")));
}

// The capacity counts UTF-16 units: 300 x's keep 259, and "ab" plus one emoji (two units) with
// capacity 3 keeps only "ab".
TEST(ProfileFileValues, TextsAreCutToTheirCapacityOnWholeCharacters) {
    const QString longText(300, QLatin1Char('x'));
    ProfileFile p = ProfileFile::FromText(("[List]\nHead1=" + longText + "\n").toUtf8());
    EXPECT_EQ(p.GetString(QStringLiteral("List"), QStringLiteral("Head1"), {}, 259).size(), 259);
    // A character outside the basic plane is two units; half of it is never kept.
    p = ProfileFile::FromText(QStringLiteral("[L]\nK=ab\U0001F600\n").toUtf8());
    EXPECT_EQ(p.GetString(QStringLiteral("L"), QStringLiteral("K"), {}, 3), QStringLiteral("ab"));
}

// Text is UTF-8 where the bytes are UTF-8 throughout; other bytes read as Latin-1 characters.
TEST(ProfileFileValues, BytesReadAsUtf8ElseLatin1) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("plain")},
        {"Jos\xC3\xA9 \xED\x95\x9C \xF0\x9F\x98\x80",
         QStringLiteral("Jos\u00E9 \uD55C \U0001F600")},
        {"Jos\xE9", QStringLiteral("Jos\u00E9")},
        // EUC-KR: D1 B1 alone would be a UTF-8 character, but the whole is not UTF-8.
        {"\xC7\xD1\xB1\xDB", QStringLiteral("\u00C7\u00D1\u00B1\u00DB")},
        {"\xC3\xA9\xE9", QStringLiteral("\u00C3\u00A9\u00E9")},            // mixed
        {"\xED\x95", QStringLiteral("\u00ED\u0095")},                      // cut short
        {"\xC0\x80", QStringLiteral("\u00C0\u0080")},                      // overlong
        {"\xED\xA0\x80", QStringLiteral("\u00ED\u00A0\u0080")},            // a surrogate
        {"\xF4\x90\x80\x80", QStringLiteral("\u00F4\u0090\u0080\u0080")},  // above U+10FFFF
        {"\xEF\xBB\xBFx", QStringLiteral("\uFEFFx")},                      // a mark inside is text
    };
    // Each case also checks that re-encoding the decoded text the way it was decoded returns the
    // original bytes.
    for (const auto& c : cases) {
        const QString text = DecodeProfileText(c.bytes);
        EXPECT_EQ(text, c.text) << c.bytes.toHex().constData();
        // Read back as it was read, the text gives the same bytes again.
        EXPECT_EQ(c.bytes.isValidUtf8() ? text.toUtf8() : text.toLatin1(), c.bytes);
    }
}

// Set rewrites an existing key in place with its original spelling "K", and appends a new key
// using the file's CRLF ending; each CR and LF in a value becomes a space, so "x\r\n[Evil]\nY=1"
// stays one line and no Evil section appears.
TEST(ProfileFileWriting, LineEndingsAndByteOrderMarkAreKeptAndValuesCannotAddLines) {
    ProfileFile p = ProfileFile::FromText("\xEF\xBB\xBF[A]\r\nK=1\r\n");
    p.Set(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
    p.Set(QStringLiteral("A"), QStringLiteral("New"), QStringLiteral("x\r\n[Evil]\nY=1"));
    EXPECT_EQ(p.ToText(), "\xEF\xBB\xBF[A]\r\nK=2\r\nNew=x  [Evil] Y=1\r\n");
    EXPECT_FALSE(p.Get(QStringLiteral("Evil"), QStringLiteral("Y")));
}

// A second byte-order mark belongs to the first line: it stays there, and the file reads the
// same after it is written back.
TEST(ProfileFileWriting, ASecondByteOrderMarkStaysOnItsLine) {
    ProfileFile p = ProfileFile::FromText("\xEF\xBB\xBF\xEF\xBB\xBF[Preference]\nWidth=900\n");
    EXPECT_EQ(p.GetInt(QStringLiteral("Preference"), QStringLiteral("Width"), 780), 780);
    p.Set(QStringLiteral("Preference"), QStringLiteral("Width"), QStringLiteral("1024"));
    const QByteArray text = p.ToText();
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF\xEF\xBB\xBF[Preference]\nWidth=900\n"));
    EXPECT_EQ(ProfileFile::FromText(text).GetInt(QStringLiteral("Preference"),
                                                 QStringLiteral("Width"), 0),
              1024);
}

// The header plus kMaxFileBytes of filler exceeds the limit, so nothing is read and Save refuses,
// leaving the file's size unchanged.
TEST(ProfileFileWriting, AnOversizedFileIsNeitherReadNorOverwritten) {
    test::ConfigHome home;
    QByteArray big("[Preference]\nWidth=1000\n");
    big.append(QByteArray(ProfileFile::kMaxFileBytes, ';'));
    home.WriteIni(big);
    ProfileFile p(home.IniPath());
    EXPECT_FALSE(p.Get(QStringLiteral("Preference"), QStringLiteral("Width")));
    p.Set(QStringLiteral("Preference"), QStringLiteral("Width"), QStringLiteral("1"));
    EXPECT_FALSE(p.Save());
    EXPECT_EQ(home.ReadIni().size(), big.size());
}

// Save reports false when the folder does not exist.
TEST(ProfileFileWriting, AFileThatCannotBeWrittenIsReported) {
    ProfileFile p(QStringLiteral("/nonexistent-folder-for-this-test/x.ini"));
    p.Set(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    EXPECT_FALSE(p.Save());
}

}  // namespace
}  // namespace mxbeacon
