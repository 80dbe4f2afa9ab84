/*
 * Checks the shared helpers the windows are built on: text moved into fixed byte buffers and back,
 * address text, key filtering, list and splitter reports, whole-file writes, off-screen drawing,
 * resource images, message boxes and the page background. Where a control reports to its parent, a
 * small parent window overrides WindowProc, records the messages it cares about and then passes
 * each one on to the base handler. Tests that read resources or program settings first set up a
 * test::ConfigHome. The file-size test lowers a process limit and restores it before any assertion
 * runs.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>

#include "platform/ui/message_box.h"
#include "shared/controls/block_file.h"
#include "shared/controls/dialog_keys.h"
#include "shared/controls/gdiplus_util.h"
#include "shared/controls/ipv4_compare.h"
#include "shared/controls/mem_dc.h"
#include "shared/controls/message_box.h"
#include "shared/controls/my_list_ctrl.h"
#include "shared/controls/page_background.h"
#include "shared/controls/splitter.h"
#include "shared/controls/text_convert.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

using namespace platform;

TEST(StringToAnsi, NeverWritesPastCapacityNorSplitsACharacter) {
    const QString han = QStringLiteral("가");  // three bytes in UTF-8
    struct Case {
        QString text;
        int expected;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("admin"), 5},
        {QString(32, QLatin1Char('a')), 32},
        {QString(40, QLatin1Char('a')), 32},
        {han.repeated(10) + QStringLiteral("ab"), 32},
        {han.repeated(11), 30},                        // 33 bytes: the eleventh does not fit
        {QStringLiteral("a") + han.repeated(11), 31},  // 34 bytes
    };
    for (const Case& c : cases) {
        char buffer[48];
        // Bytes 0 to 32 start as zero and bytes 33 to 47 as 0x7F, so a changed byte 33 would show
        // a write past the capacity and its terminator.
        std::memset(buffer, 0, 33);
        std::memset(buffer + 33, 0x7F, sizeof buffer - 33);
        EXPECT_EQ(StringToAnsi(c.text, buffer, 32), c.expected) << c.text.toStdString();
        EXPECT_EQ(buffer[32], 0) << "the terminator byte stays";
        EXPECT_EQ(buffer[33], 0x7F);
        // fromUtf8 stops at the first NUL. Matching the first expected bytes of the UTF-8 text
        // shows that the cut falls between characters.
        EXPECT_EQ(QString::fromUtf8(buffer), c.text.toUtf8().left(c.expected));
    }
    // With room for one byte, a three-byte character cannot fit: the call returns 0 and leaves
    // that byte as it was.
    char one[1] = {0x7F};
    EXPECT_EQ(StringToAnsi(han, one, 1), 0);
    EXPECT_EQ(one[0], 0x7F);
}

TEST(Utf8ToString, DecodesUpToTheFirstNulWithinTheCount) {
    // The count limits the read, and an earlier NUL ends it sooner: here 3 characters out of a
    // count of 7.
    EXPECT_EQ(Utf8ToString(7, "abc\0def"), QStringLiteral("abc"));
    EXPECT_EQ(Utf8ToString(2, "abcdef"), QStringLiteral("ab"));
    EXPECT_EQ(Utf8ToString(6, "\xEB\xA1\x9C\xEC\xBB\xAC"), QStringLiteral("로컬"));
    EXPECT_EQ(Utf8ToString(0, "abc"), QString());
    // A null pointer gives an empty string, whatever the count.
    EXPECT_EQ(Utf8ToString(3, nullptr), QString());
}

TEST(RemoveColons, Table) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The buffer is edited in place; a text of only colons becomes empty.
    for (const Case c : {Case{"00:11:22:aa:bb:cc", "001122aabbcc"}, Case{"abc", "abc"},
                         Case{":::", ""}, Case{"", ""}}) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        RemoveColons(buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(CompareIPv4Text, Table) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"10.0.0.1", "192.168.0.1", -1},
        {"192.168.0.1", "10.0.0.1", 1},
        {"192.168.0.1", "192.168.0.1", 0},
        {"192.168.0.2", "192.168.0.10", -1},
        {"255.0.0.0", "1.255.255.255", 1},  // unsigned: the top byte decides
        {"10.0", "10.0.0.0", 0},            // missing fields are 0
        {"10.x.0.1", "10.0.0.1", 0},        // a non-numeric field is 0
        {"", "0.0.0.0", 0},
        {"10.999.0.0", "10.255.0.0", 0},  // a field above 255 counts as 255
    };
    for (const Case& c : cases) {
        const int r = CompareIPv4Text(c.a, c.b);
        // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before
        // comparing.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(FilterDialogKeys, SwallowsOnlyEnterAndEscKeyDowns) {
    struct Case {
        UINT msg;
        WPARAM key;
        bool swallowed;
    };
    // Only key-downs of Enter and Escape are swallowed. A WM_CHAR carrying the Return code still
    // passes.
    const Case cases[] = {{WM_KEYDOWN, VK_RETURN, true}, {WM_KEYDOWN, VK_ESCAPE, true},
                          {WM_KEYDOWN, VK_TAB, false},   {WM_KEYDOWN, 'A', false},
                          {WM_CHAR, VK_RETURN, false},   {WM_LBUTTONDOWN, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FilterDialogKeys(Msg{nullptr, c.msg, c.key, 0}), c.swallowed)
            << c.msg << "/" << c.key;
    }
}

// Records what a list reports to its parent.
class ListParent : public Window<QWidget> {
  public:
    // Pairs of message and WPARAM, the WPARAM being the row index the list reports.
    std::vector<std::pair<UINT, WPARAM>> reports;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_LIST_ITEM_CLICK || msg == WM_LIST_ITEM_DBLCLK) reports.emplace_back(msg, w);
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

class ListClicks : public ::testing::Test {
  protected:
    // Row() reads positions from visualItemRect, so the list must be laid out and the window
    // exposed before any click.
    void SetUp() override {
        parent.resize(300, 300);
        list = new CMyListCtrl(&parent);
        list->setGeometry(0, 0, 300, 300);
        list->InsertColumn(0, QStringLiteral("MAC"), 150);
        list->InsertColumn(1, QStringLiteral("IP"), 100);
        for (int i = 0; i < 3; ++i) list->InsertItem(i, QStringLiteral("row %1").arg(i));
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    QPoint Row(int i) { return list->visualItemRect(list->topLevelItem(i)).center(); }
    // Three rows end well above y = 250, so this point hits no row.
    QPoint Beside() { return QPoint(20, 250); }  // below the last row

    ListParent parent;
    CMyListCtrl* list = nullptr;
};

TEST_F(ListClicks, SingleClicksAreReportedOnlyWhenTheOwnerAsks) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Row(1));
    EXPECT_EQ(list->GetFirstSelected(), 1);
    EXPECT_TRUE(parent.reports.empty());

    // Setting this flag turns on single-click reports; until then a click only selects.
    list->m_bNotifyClick = 1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Row(2));
    EXPECT_EQ(list->GetFirstSelected(), 2);
    ASSERT_EQ(parent.reports.size(), 1u);
    EXPECT_EQ(parent.reports[0], std::make_pair(WM_LIST_ITEM_CLICK, WPARAM{2}));
}

TEST_F(ListClicks, ClicksBesideTheRowsKeepTheSelectionAndReportNothing) {
    list->m_bNotifyClick = 1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Row(0));
    parent.reports.clear();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Beside());
    // A right click on another row leaves the selection on row 0.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, Row(2));
    EXPECT_EQ(list->GetFirstSelected(), 0);
    EXPECT_TRUE(parent.reports.empty());
}

TEST_F(ListClicks, DoubleClicksReportTheSelectedRowAndNothingWithoutOne) {
    // Nothing is selected yet, so a double click beside the rows has no row to report.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Beside());
    EXPECT_TRUE(parent.reports.empty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Row(1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, Row(1));
    ASSERT_FALSE(parent.reports.empty());
    // back() is checked because the preceding single click may also have put entries into the
    // list.
    EXPECT_EQ(parent.reports.back(), std::make_pair(WM_LIST_ITEM_DBLCLK, WPARAM{1}));
}

TEST_F(ListClicks, UpAndDownDoNotMoveTheSelection) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, Row(1));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->GetFirstSelected(), 1);
    // End still works and moves the selection to the last of the three rows, index 2.
    QTest::keyClick(list, Qt::Key_End);  // other keys still work
    EXPECT_EQ(list->GetFirstSelected(), 2);
}

TEST(WriteBlockFile, WritesReplacesAndReportsFailure) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.vxk");
    const QByteArray first(100, 'a');
    EXPECT_EQ(WriteBlockFile(first.constData(), first.size(), path), 100);
    const QByteArray second(10, 'b');
    // The second, shorter write must replace the file, not overwrite its first 10 bytes, and it
    // returns the count written.
    EXPECT_EQ(WriteBlockFile(second.constData(), second.size(), path), 10);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), second);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left

    // A missing directory, null data and a negative size each return 0.
    EXPECT_EQ(WriteBlockFile(first.constData(), first.size(), dir.path() + "/missing/x.vxk"), 0);
    EXPECT_EQ(WriteBlockFile(nullptr, 5, path), 0);
    EXPECT_EQ(WriteBlockFile(first.constData(), -1, path), 0);
}

TEST(WriteBlockFile, AShortWriteFailsAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/settings.vxk");
    const QByteArray old(50, 'o');
    ASSERT_EQ(WriteBlockFile(old.constData(), old.size(), path), 50);

    // A file-size limit makes the disk refuse the rest, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 300;
    // SIGXFSZ is ignored so that exceeding the limit gives the write an error instead of ending
    // the process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QByteArray big(1000, 'n');
    const std::int64_t written = WriteBlockFile(big.constData(), big.size(), path);
    // The limit and the signal handler are restored right after the write, before any assertion
    // can return early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    // The old 50 bytes must remain in place and no partial temporary file may be left beside them.
    EXPECT_EQ(written, 0) << "nothing reached the target file";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(MemoryDC, DrawsOffScreenAndCopiesOnceAtTheEnd) {
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.setBackground(QColor(240, 240, 240));
    const QRect area(10, 10, 20, 10);
    {
        CMemdc dc(&painter, &area);
        EXPECT_TRUE(dc.IsMemoryMode());
        // Coordinates are the target's own, not offsets within the area.
        dc.FillSolidRect(QRect(12, 12, 2, 2), Qt::red);           // target coordinates
        EXPECT_EQ(target.pixelColor(12, 12), QColor(Qt::white));  // nothing copied yet
    }
    painter.end();
    EXPECT_EQ(target.pixelColor(12, 12), QColor(Qt::red));
    // A pixel inside the area that was not drawn takes the painter's background colour.
    EXPECT_EQ(target.pixelColor(20, 15), QColor(240, 240, 240));  // the background fill
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));        // outside the area
}

// A PDF writer is a printing target, so no buffer is made and the CMemdc hands back the caller's
// painter.
TEST(MemoryDC, APrintingTargetIsDrawnStraightInto) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&out);
    QPainter painter(&pdf);
    CMemdc dc(&painter);
    EXPECT_FALSE(dc.IsMemoryMode());
    EXPECT_EQ(&dc.Painter(), &painter);
}

TEST(ImagesFromResources, DecodeOrGiveNull) {
    test::ConfigHome home;
    QImage png(4, 3, QImage::Format_ARGB32);
    png.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    // 9001 holds a real PNG, 9002 holds bytes that are not an image, and 9003 is never registered.
    Resources::Instance().AddBinary("PNG", 9001, bytes);
    Resources::Instance().AddBinary("PNG", 9002, "not a png");

    const CGdiPlusUtil util;
    std::unique_ptr<QImage> image = util.LoadImageFromResource(9001);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(4, 3));
    // The source bytes are overwritten after loading, so a blue pixel shows the image holds its
    // own copy.
    bytes.fill('x');  // the image does not depend on the bytes it came from
    EXPECT_EQ(image->pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_FALSE(util.LoadImageFromResource(9002));
    EXPECT_FALSE(util.LoadImageFromResource(9003));
    EXPECT_FALSE(util.LoadImageFromBytes(QByteArray()));
}

TEST(ProgramMessageBoxes, CaptionLanguageAndStringTable) {
    test::ConfigHome home;
    ScopedMessageBoxAnswers answers({IDYES});
    // The program setting and the resource language are both set to 1042, so the string table and
    // the recorded language agree.
    g_appSettings.language = 1042;
    Resources::Instance().SetLanguage(1042);
    EXPECT_EQ(ShowMessageBoxId(158, nullptr, 36), IDYES);
    // An unknown string id returns -1. It shows no box, since only two calls end up recorded.
    EXPECT_EQ(ShowMessageBoxId(99999, nullptr, 48), -1);
    Resources::Instance().SetLanguage(1033);
    g_appSettings.language = 1033;
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Plain"), nullptr, 0), IDOK);
    ASSERT_EQ(answers.Calls().size(), 2u);
    EXPECT_EQ(answers.Calls()[0].text, QStringLiteral("제품을 재부팅하시겠습니까?"));
    EXPECT_EQ(answers.Calls()[0].caption, QStringLiteral("mxBeacon"));
    EXPECT_EQ(answers.Calls()[0].language, 1042);
    // The flags reach the box unchanged, and the caption is the program name.
    EXPECT_EQ(answers.Calls()[0].flags, 36u);
    EXPECT_EQ(answers.Calls()[1].language, 1033);
}

class SplitterParent : public Window<QWidget> {
  public:
    std::vector<WPARAM> moved;

  protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_SPLITTER_MOVED) moved.push_back(w);
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

TEST(Splitter, ADragEndsWithOneReportToTheParentUnlessDisabled) {
    SplitterParent parent;
    parent.resize(200, 100);
    // A vertical bar 3 pixels wide at x = 100, so a move to local x = -20 drags it left.
    auto* bar = new CSplitter(&parent);
    bar->setGeometry(100, 0, 3, 100);
    bar->SetOrientation(0);
    bar->SetColor(QColor(100, 100, 100));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QTest::mouseMove(bar, QPoint(1, 50));
    // Orientation 0 shows the horizontal resize cursor while hovering.
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 50));
    EXPECT_TRUE(bar->IsDragging());
    QTest::mouseMove(bar, QPoint(-20, 50));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-20, 50));
    EXPECT_FALSE(bar->IsDragging());
    // One drag yields exactly one report, whose WPARAM is the splitter's own pointer.
    EXPECT_EQ(parent.moved, (std::vector<WPARAM>{reinterpret_cast<WPARAM>(bar)}));

    // Once disabled, a full press, move and release adds no report, yet the bar is still painted
    // in its set colour.
    bar->setEnabled(false);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 50));
    QTest::mouseMove(bar, QPoint(-20, 50));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-20, 50));
    EXPECT_EQ(parent.moved.size(), 1u);
    EXPECT_EQ(bar->grab().toImage().pixelColor(1, 1), QColor(100, 100, 100));
}

class Page : public Window<QWidget> {
  protected:
    // WM_PAINT is answered by PaintPageBackground and returns 0 without reaching the base handler.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_PAINT) {
            PaintPageBackground(this);
            return 0;
        }
        return Window<QWidget>::WindowProc(msg, w, l);
    }
};

TEST(PageBackground, FillsTheClientArea) {
    Page page;
    page.resize(30, 20);
    // grab() renders the widget without showing it, so both corners show the fill across the whole
    // client area.
    const QImage image = page.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(240, 240, 240));
    EXPECT_EQ(image.pixelColor(29, 19), QColor(240, 240, 240));
}

}  // namespace
}  // namespace mxbeacon
