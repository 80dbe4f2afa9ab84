// The log view's appends (line ends, stamps and their continuation, the trim, the selection)
// and the capture-file helpers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "app/log_file.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/fake_clock.h"
#include "platform/ui/text_edit.h"
#include "shared/controls/edit_log.h"

namespace mxbeacon {
namespace {

using namespace platform;

// The fake clock's local time: 09:26:53.
const QString kStamp = QStringLiteral("[09:26:53] ");

// Each view gets its own fake clock, so stamps read the fake local time until the test advances
// it. The members are destroyed in reverse order, so the log, a child of the host, goes before the
// host does.
struct LogView {
    LogView() { log.CreateChild(&host, QRect(0, 0, 400, 300), 0); }
    QString Text() const { return EditText(&log); }
    FakeClock clock;
    QWidget host;
    CEditLog log;
};

// Each case lists its appends, the return of the last append and the whole view afterwards. A
// return holds the text as it entered the view, with stamps added, lone CRs turned into CRLF and
// LFs dropped.
TEST(AppendLogText, LineEndsStampsAndContinuation) {
    struct Case {
        const char* name;
        bool stamps;
        std::vector<QString> appends;
        QString lastReturned;
        QString view;
    };
    const QString s = kStamp;
    const Case cases[] = {
        {"line break then text: two stamped lines",
         true,
         {QStringLiteral("abc\r\n"), QStringLiteral("def")},
         s + "def",
         s + "abc\r\n" + s + "def"},
        {"no final break then more: one line, one stamp",
         true,
         {QStringLiteral("abc"), QStringLiteral("def")},
         QStringLiteral("def"),
         s + "abcdef"},
        {"a lone CR is a line break",
         true,
         {QStringLiteral("a\rb")},
         s + "a\r\n" + s + "b",
         s + "a\r\n" + s + "b"},
        {"LFs alone append nothing",
         true,
         {QStringLiteral("x\r\n"), QStringLiteral("\n\n")},
         QString(),
         s + "x\r\n"},
        {"a final empty line gets no stamp",
         true,
         {QStringLiteral("a\r\n\r\n")},
         s + "a\r\n\r\n",
         s + "a\r\n\r\n"},
        {"LF inside a line disappears",
         true,
         {QStringLiteral("a\nb\r\n")},
         s + "ab\r\n",
         s + "ab\r\n"},
        {"stamps off",
         false,
         {QStringLiteral("abc\r\n"), QStringLiteral("d\re")},
         QStringLiteral("d\r\ne"),
         QStringLiteral("abc\r\nd\r\ne")},
        {"an empty text", true, {QString()}, QString(), QString()},
    };
    // A fresh view for each case, so neither an open line nor the stamp setting carries over from
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogView v;
        v.log.m_bTimestamp = c.stamps ? 1 : 0;
        QString returned;
        // Only the last return is checked. In the second case "abc" leaves its line open, so "def"
        // continues it and comes back with no stamp.
        for (const QString& text : c.appends) returned = v.log.AppendLogText(text);
        EXPECT_EQ(returned, c.lastReturned);
        EXPECT_EQ(v.Text(), c.view);
    }
}

// Stamps default to on here. The second line is stamped when it begins: 09:26:53 plus 61 s gives
// 09:27:54, not the first line's time.
TEST(AppendLogText, EachLineTakesTheTimeAnew) {
    LogView v;
    v.log.AppendLogText(QStringLiteral("a\r\n"));
    v.clock.Advance(61'000);
    v.log.AppendLogText(QStringLiteral("b"));
    EXPECT_EQ(v.Text(), kStamp + "a\r\n[09:27:54] b");
}

TEST(AppendLogText, TrimDropsTheOldestCharactersAndShiftsTheSelection) {
    LogView v;
    v.log.m_bTimestamp = 0;
    v.log.m_bAutoScroll = 0;
    // Trimming starts once the length before an append is above this threshold. Below the limit
    // itself, the kTrimMargin characters leave room.
    const int threshold = v.log.m_nTextLimit - CEditLog::kTrimMargin;
    // One character more than the threshold, in lines: the next append trims.
    QString fill;
    while (fill.size() < threshold + 1) fill += QStringLiteral("%1\r").arg(fill.size(), 70);
    fill.truncate(threshold + 1);
    const int lineBreaks = static_cast<int>(fill.count(QLatin1Char('\r')));
    // A marker at index kTrimStep shows where the trim cut: after dropping kTrimStep characters, K
    // must be first.
    fill[CEditLog::kTrimStep] = QLatin1Char('K');  // the first character kept
    v.log.AppendLogText(fill);
    ASSERT_EQ(EditTextLength(&v.log), threshold + 1);
    // EditTextLength counts a line break as one character, while EditText returns it as CRLF, so
    // the text is longer by one per CR.
    ASSERT_EQ(EditText(&v.log).size(), threshold + 1 + lineBreaks);
    // A selection set before the trim, so the test can see how removing the front shifts it.
    EditSetSel(&v.log, 1000, 3000);
    v.log.AppendLogText(QStringLiteral("END"));
    // The trim drops kTrimStep characters, then the 3 of "END" are added.
    EXPECT_EQ(EditTextLength(&v.log), threshold + 1 - CEditLog::kTrimStep + 3);
    EXPECT_EQ(v.log.toPlainText().front(), QLatin1Char('K'));
    EXPECT_TRUE(v.log.toPlainText().endsWith(QLatin1String("END")));
    int start = -1;
    int end = -1;
    EditGetSel(&v.log, start, end);
    // The start lay inside the removed part and is clamped to 0; the end moves back by exactly
    // kTrimStep.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3000 - CEditLog::kTrimStep);

    // At the threshold itself nothing is trimmed.
    LogView w;
    w.log.m_bTimestamp = 0;
    w.log.AppendLogText(QString(threshold, QLatin1Char('y')));
    // Before this append the length is exactly the threshold, not above it, so nothing is dropped
    // and the length becomes threshold + 1.
    w.log.AppendLogText(QStringLiteral("z"));
    EXPECT_EQ(EditTextLength(&w.log), threshold + 1);
}

TEST(AppendLogText, NeverHoldsMoreThanItsLimit) {
    LogView v;
    v.log.m_bTimestamp = 0;
    // This makes the trim threshold 100 characters.
    v.log.m_nTextLimit = CEditLog::kTrimMargin + 100;
    v.log.AppendLogText(QString(90, QLatin1Char('a')));
    // Below the trim threshold, but more than the view has room for: the rest is cut.
    v.log.AppendLogText(QString(9000, QLatin1Char('b')));
    EXPECT_EQ(EditTextLength(&v.log), v.log.m_nTextLimit);
    EXPECT_EQ(v.log.toPlainText().count(QLatin1Char('b')), v.log.m_nTextLimit - 90);
}

TEST(AppendLogText, AutoScrollFollowsTheEndOtherwiseTheUsersSelectionStays) {
    LogView v;
    for (int i = 0; i < 200; ++i) v.log.AppendLogText(QStringLiteral("line %1\r\n").arg(i));
    int start = 0;
    int end = 0;
    EditGetSel(&v.log, start, end);
    EXPECT_EQ(start, EditTextLength(&v.log));
    EXPECT_GT(EditFirstVisibleLine(&v.log), 100);

    // With auto-scroll off, the user's selection and scroll position must survive an append.
    v.log.m_bAutoScroll = 0;
    EditSetSel(&v.log, 20, 30);
    v.log.AppendLogText(QStringLiteral("more\r\n"));
    EditGetSel(&v.log, start, end);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(end, 30);
    EXPECT_LT(EditFirstVisibleLine(&v.log), 10);
}

TEST(CEditLogKeys, CtrlASelectsAllAndCtrlCCopies) {
    LogView v;
    // Key clicks need a shown widget that has the focus.
    v.host.show();
    v.log.m_bTimestamp = 0;
    v.log.AppendLogText(QStringLiteral("first\r\nsecond"));
    v.log.setFocus();
    QTest::keyClick(&v.log, Qt::Key_A, Qt::ControlModifier);
    int start = -1;
    int end = -1;
    EditGetSel(&v.log, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, EditTextLength(&v.log));
    // Cleared first, so an older clipboard text cannot make the check pass; the copy gives LF
    // where the view holds CRLF.
    SetClipboardText(QString());
    QTest::keyClick(&v.log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), QStringLiteral("first\nsecond"));
}

TEST(CaptureFile, CreateEmptiesAndAppendCountsUtf8Bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cap.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    QString destination;
    // An existing file is emptied, not appended to.
    ASSERT_TRUE(CreateCaptureFile(destination, path));
    EXPECT_EQ(destination, path);
    EXPECT_EQ(QFileInfo(path).size(), 0);

    EXPECT_EQ(AppendToFile(path, QStringLiteral("ab\r\n")), 4u);
    // The returned count includes the 4 bytes already in the file: 4 + 2 × 3 = 10.
    EXPECT_EQ(AppendToFile(path, QStringLiteral("한글")), 10u);  // three bytes each
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ab\r\n\xED\x95\x9C\xEA\xB8\x80"));  // no byte-order mark
}

TEST(CaptureFile, FailuresAreReportedAndWriteNothing) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/cap.txt"));
    QString destination = QStringLiteral("before");
    EXPECT_FALSE(CreateCaptureFile(destination, missing));
    // The path is stored even though the file could not be created.
    EXPECT_EQ(destination, missing);  // stored all the same
    EXPECT_EQ(AppendToFile(missing, QStringLiteral("x")), 0u);
    EXPECT_EQ(AppendToFile(QString(), QStringLiteral("x")), 0u);
    // A missing folder, an empty path and a folder path each return 0 and write nothing.
    EXPECT_EQ(AppendToFile(dir.path(), QStringLiteral("x")), 0u);  // a folder
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(CaptureFile, TimeStampNameAndSafeNameParts) {
    FakeClock clock;
    EXPECT_EQ(MakeTimeStampName(), QStringLiteral("20260314_092653"));
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("VX200"), QStringLiteral("VX200")},
        {QStringLiteral("../etc/x"), QStringLiteral("___etc_x")},
        {QStringLiteral(".hidden.name"), QStringLiteral("_hidden.name")},
        {QStringLiteral("a\tb\x01"), QStringLiteral("a_b_")},
        {QStringLiteral("제품 1.0"), QStringLiteral("제품 1.0")},
        {QString(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(SafeFileNamePart(c.in), c.out) << c.in.toStdString();
}

}  // namespace
}  // namespace mxbeacon
