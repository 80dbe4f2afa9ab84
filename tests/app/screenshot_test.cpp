#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <vector>

namespace {

struct Shot {
    int exitCode = -1;
    QString report;
    QImage image;
};

Shot TakeScreenshot(const QStringList& args, const QString& output) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MXBEACON_SCREENSHOT"), QStringLiteral(SCREENSHOT_BINARY));
    env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" LSAN_SUPPRESSIONS));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(SCREENSHOT_SCRIPT), args + QStringList{output});
    Shot shot;
    if (!tool.waitForFinished(60000)) return shot;
    shot.exitCode = tool.exitCode();
    shot.report = QString::fromUtf8(tool.readAllStandardOutput());
    shot.image.load(output);
    return shot;
}

int Count(const QString& report, const char* what) {
    const QRegularExpression re(QString::fromLatin1(what) + QStringLiteral(" (\\d+)"));
    const QRegularExpressionMatch m = re.match(report);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int DistinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

// Each shot renders in English and Korean, drawn, with a glyph for every character shown and
// Hangul only in Korean.
void ExpectShotsInBothLanguages(const std::vector<QStringList>& shots) {
    QTemporaryDir dir;
    int n = 0;
    for (const QStringList& args : shots) {
        for (const char* language : {"1033", "1042"}) {
            const Shot shot = TakeScreenshot(args + QStringList{"--language", language},
                                             dir.filePath(QString::number(n++) + ".png"));
            SCOPED_TRACE(args.join(' ').toStdString() + " " + language);
            ASSERT_EQ(shot.exitCode, 0) << shot.report.toStdString();
            EXPECT_GT(DistinctColours(shot.image), 4);
            EXPECT_EQ(Count(shot.report, "missing"), 0);
            EXPECT_EQ(Count(shot.report, "hangul") > 0, QByteArray(language) == "1042");
        }
    }
}

// The Preferences dialog renders in both languages, with a glyph for every character shown.
// One test, so that the virtual displays are started one after the other.
TEST(Screenshot, PreferencesInBothLanguagesAndTheMainWindow) {
    QTemporaryDir dir;
    const Shot english = TakeScreenshot({"--dialog", "153", "--language", "1033"},
                                        dir.filePath(QStringLiteral("en.png")));
    const Shot korean = TakeScreenshot({"--dialog", "153", "--language", "1042"},
                                       dir.filePath(QStringLiteral("ko.png")));
    for (const Shot* shot : {&english, &korean}) {
        ASSERT_EQ(shot->exitCode, 0) << shot->report.toStdString();
        ASSERT_FALSE(shot->image.isNull());
        EXPECT_GE(shot->image.width(), 300);
        EXPECT_GT(DistinctColours(shot->image), 8);  // not an empty window
        EXPECT_EQ(Count(shot->report, "missing"), 0);
    }
    EXPECT_EQ(Count(english.report, "hangul"), 0);
    EXPECT_GT(Count(korean.report, "hangul"), 20);
    EXPECT_NE(english.image, korean.image);

    // The status (150) and console (151) windows with sample content, at least 640 x 480.
    for (const char* id : {"150", "151"}) {
        for (const char* language : {"1033", "1042"}) {
            SCOPED_TRACE(std::string(id) + " " + language);
            const Shot shot = TakeScreenshot({"--dialog", id, "--language", language},
                                             dir.filePath(QStringLiteral("tool.png")));
            ASSERT_EQ(shot.exitCode, 0) << shot.report.toStdString();
            EXPECT_GE(shot.image.width(), 640);
            EXPECT_GE(shot.image.height(), 480);
            EXPECT_GT(DistinctColours(shot.image), 8);
            EXPECT_EQ(Count(shot.report, "missing"), 0);
            if (std::string(language) == "1042") {
                EXPECT_GT(Count(shot.report, "hangul"), 4);
            }
        }
    }

    // The program's main window, and a dialog that does not exist.
    const Shot main = TakeScreenshot({}, dir.filePath(QStringLiteral("main.png")));
    ASSERT_EQ(main.exitCode, 0) << main.report.toStdString();
    EXPECT_GT(DistinctColours(main.image), 4);
    EXPECT_EQ(TakeScreenshot({"--dialog", "4242"}, dir.filePath(QStringLiteral("x.png"))).exitCode,
              2);
}

// The main window without a device, the wait dialog searching and connecting (a spinner frame)
// and the login dialog, in both languages.
TEST(Screenshot, MainWaitAndLoginInBothLanguages) {
    ExpectShotsInBothLanguages(
        {{}, {"--dialog", "136"}, {"--dialog", "136", "--wait-mode", "1"}, {"--dialog", "138"}});
}

// The sample property tree: owner-drawn rows in both languages, every glyph present.
TEST(Screenshot, SamplePropertyTreeInBothLanguages) {
    QTemporaryDir dir;
    for (const char* language : {"1033", "1042"}) {
        SCOPED_TRACE(language);
        const Shot shot = TakeScreenshot({"--sample", "proptree", "--language", language},
                                         dir.filePath(QStringLiteral("tree.png")));
        ASSERT_EQ(shot.exitCode, 0) << shot.report.toStdString();
        EXPECT_GT(DistinctColours(shot.image), 8);
        EXPECT_EQ(Count(shot.report, "missing"), 0);
        EXPECT_EQ(Count(shot.report, "hangul") > 20, QByteArray(language) == "1042");
    }
}

// The three search tabs with their sample rows, and the header's column menu.
TEST(Screenshot, SearchTabsAndColumnMenuInBothLanguages) {
    ExpectShotsInBothLanguages(
        {{"--search-tab", "0"}, {"--search-tab", "1"}, {"--search-tab", "2"}, {"--column-menu"}});
}

}  // namespace
