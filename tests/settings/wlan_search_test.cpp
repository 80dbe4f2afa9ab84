// The access-point and channel searches: their list windows painted off screen and compared
// pixel by pixel with the icons and with reference texts, and the dialogs against the simulated
// device on loopback (the scan through the library) with the fake clock driving their timers;
// one search over USB from the WLAN page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstring>

#include "platform/ui/paint_dc.h"
#include "settings/wlan/dlg_search_ap.h"
#include "settings/wlan/dlg_search_channel.h"
#include "settings/wlan/dlg_wlan.h"
#include "shared/controls/gdiplus_util.h"
#include "tests/app/device_window_fixture.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon::test {
namespace {

using namespace platform;

// The value-initialised item has a zeroed ssid, and strncpy copies at most size - 1 bytes, so the
// last byte stays zero and a long name is cut.
ScanItemInfo Item(int channel, int signal, int flags, const char* ssid) {
    ScanItemInfo item{};
    item.channel = static_cast<std::uint8_t>(channel);
    item.flags = static_cast<std::uint8_t>(flags);
    item.signal = signal;
    std::strncpy(item.ssid, ssid, sizeof item.ssid - 1);
    return item;
}

// A list window alone in a parent, at a given size.
template <class List>
struct ListHost {
    // Members are built in declaration order, so the configuration home exists before parent and
    // list are constructed.
    ConfigHome home;  // the program's resources, before the list loads its icons
    explicit ListHost(QSize size = QSize(300, 200)) {
        // The parent is 20 pixels larger and the list sits at (10, 10), leaving a 10-pixel margin
        // on every side.
        parent.resize(size + QSize(20, 20));
        list.CreateChild(&parent, QRect(QPoint(10, 10), size), 0);
        parent.show();
    }
    // The shot is converted to RGB32, the same format Reference draws into, so that image equality
    // compares pixels only.
    QImage Shot() { return list.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The row area `r` (client coordinates) of the painted list.
    QImage Area(const QRect& r) { return Shot().copy(r.translated(list.ClientRect().topLeft())); }
    Window<QWidget> parent;
    List list;
};

// What a row should show: drawn the way a list row is, into an image of the row's size.
QImage Reference(const QSize& size, const std::function<void(PaintDC&)>& draw) {
    // The image is filled white and text is drawn with a transparent background, so only the drawn
    // pixels differ from an empty row.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PaintDC dc(&image);
        dc.SetBkMode(TRANSPARENT);
        draw(dc);
    }
    return image;
}

QImage Icon(int id) {
    // The image loaded from the resource is dereferenced and copied.
    return *CGdiPlusUtil().LoadImageFromResource(id);
}

TEST(WLANScanLists, SignalBarsAndPadlockAsTheIconsShowThem) {
    struct Case {
        int signal;
        int flags;
        int bars;  // the icon expected: 145 + bars - 1
        bool lock;
    };
    // Signal up to 50 shows four bars, 51 to 60 three, 61 to 70 two, and 71 or more one; -20 shows
    // four. Flags with bit 0, 1 or 2 set add the padlock, while 8 does not.
    const Case cases[] = {
        {50, 0, 4, false}, {51, 1, 3, true}, {60, 0, 3, false}, {61, 2, 2, true},
        {70, 0, 2, false}, {71, 4, 1, true}, {-20, 8, 4, false}};  // bit 3 is no security bit
    ScanItems items;
    for (const Case& c : cases) items.push_back(Item(1, c.signal, c.flags, "ap"));
    // Each row is 20 pixels high, and 10 more pixels are added, so every case's row is visible.
    ListHost<CWndAPList> host(QSize(200, 20 * static_cast<int>(items.size()) + 10));
    host.list.ShowRows(&items);
    host.list.SetScrollRange(20 * static_cast<int>(items.size()));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int top = 20 * static_cast<int>(i);
        const QImage expected = Reference(QSize(16, 16), [&](PaintDC& dc) {
            dc.DrawImage(QPoint(0, 0), Icon(CWndAPList::kImageSignal1 + c.bars - 1));
            if (c.lock) dc.DrawImage(QPoint(0, 0), Icon(CWndAPList::kImageLock));
        });
        // Each icon is expected as a 16x16 image at x 3, two pixels below its row's top.
        EXPECT_EQ(host.Area(QRect(3, top + 2, 16, 16)), expected)
            << "signal " << c.signal << " flags " << c.flags;
    }
    // The four bar icons and the padlock differ from each other.
    for (int a = 144; a <= 148; ++a)
        for (int b = a + 1; b <= 148; ++b) EXPECT_NE(Icon(a), Icon(b)) << a << " " << b;
}

TEST(WLANScanLists, TextsAsGivenAndCutAtAWord) {
    ScanItems items = {Item(1, 40, 0, "guest & visitors"),
                       Item(1, 45, 0, "Lab bench access point 2.4GHz")};
    // Room for "Lab bench access..." but not for the next word.
    const int cut =
        QFontMetrics(ScanListFont()).horizontalAdvance(QStringLiteral("Lab bench access..."));
    // Row text starts at x 25; the extra width leaves room for "Lab bench access..." but not for
    // the next word, so the long SSID is cut at a word boundary.
    ListHost<CWndAPList> host(QSize(25 + cut + 4 + 2 * CWndScanList::kBorder, 100));
    host.list.ShowRows(&items);
    host.list.SetScrollRange(40);
    const int width = host.list.ClientRect().width();
    // DT_NOPREFIX keeps the ampersand in "guest & visitors" as text instead of treating it as a
    // mnemonic marker.
    constexpr unsigned kRow = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    const auto row = [&](const char* text) {
        return Reference(QSize(width - 25, 20), [&](PaintDC& dc) {
            dc.SelectFont(ScanListFont());
            dc.DrawText(QString::fromUtf8(text), QRect(0, 0, width - 25, 20), kRow);
        });
    };
    EXPECT_EQ(host.Area(QRect(25, 0, width - 25, 20)), row("guest & visitors"));
    EXPECT_EQ(host.Area(QRect(25, 20, width - 25, 20)), row("Lab bench access..."));

    // The status line while scanning, cut the same way.
    host.list.ShowStatus(QStringLiteral("Searching AP......"));
    // The status line starts at x 0, spans the whole width, and has no DT_VCENTER, unlike a row.
    EXPECT_EQ(host.Area(QRect(0, 0, width, 20)), Reference(QSize(width, 20), [&](PaintDC& dc) {
                  dc.SelectFont(ScanListFont());
                  dc.DrawText(QStringLiteral("Searching AP......"), QRect(0, 0, width, 20),
                              DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
              }));
}

TEST(WLANScanLists, SelectionWheelAndScrolling) {
    ScanItems items;
    for (int i = 0; i < 30; ++i) items.push_back(Item(1, 40 + i, 0, "ap"));
    ListHost<CWndAPList> host(QSize(200, 100));
    host.list.ShowRows(&items);
    host.list.SetScrollRange(20 * 30);
    const ScrollInfo info = host.list.GetScrollInfo();
    EXPECT_EQ(info.nMax, 600);
    // nMax is 30 rows times 20 pixels; the page is the client height plus one.
    EXPECT_EQ(info.nPage, host.list.ClientRect().height() + 1);

    const auto wheel = [&](int delta) {
        const QPointF at(50, 50);
        QWheelEvent event(at, host.list.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&host.list, &event);
        QCoreApplication::processEvents();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int pos;
    };
    // This is the largest scroll position: for a client 99 pixels high, nPage is 100 and the limit
    // is 501.
    const int limit = 600 - info.nPage + 1;
    // The steps run one after another, so each position follows from the one before. One notch of
    // 120 moves one 20-pixel row; two half notches add up to one row; a page moves nPage; ten
    // pages either way stop at the limit or at 0.
    const Step steps[] = {
        {"one notch down", [&] { wheel(-120); }, 20},
        {"two half notches make one", [&] { wheel(-60), wheel(-60); }, 40},
        {"two notches at once", [&] { wheel(-240); }, 80},
        {"one notch up", [&] { wheel(120); }, 60},
        {"page down", [&] { host.list.SendMessage(WM_VSCROLL, MakeWParam(SB_PAGEDOWN, 0)); },
         60 + info.nPage},
        {"line up", [&] { host.list.SendMessage(WM_VSCROLL, MakeWParam(SB_LINEUP, 0)); },
         40 + info.nPage},
        {"end of scroll keeps it",
         [&] { host.list.SendMessage(WM_VSCROLL, MakeWParam(SB_ENDSCROLL, 0)); }, 40 + info.nPage},
        {"page down to the limit",
         [&] {
             for (int i = 0; i < 10; ++i)
                 host.list.SendMessage(WM_VSCROLL, MakeWParam(SB_PAGEDOWN, 0));
         },
         limit},
        {"page up to the top",
         [&] {
             for (int i = 0; i < 10; ++i)
                 host.list.SendMessage(WM_VSCROLL, MakeWParam(SB_PAGEUP, 0));
         },
         0},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(host.list.ScrollPos(), s.pos) << s.what;
    }

    // A click selects the row under it counted from the scroll position, painted white on blue.
    host.list.SendMessage(WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0));
    const QPoint client = host.list.ClientRect().topLeft();
    QTest::mouseClick(&host.list, Qt::LeftButton, {}, client + QPoint(100, 25));
    EXPECT_EQ(host.list.SelectedRow(), 2);
    // With the list scrolled by 20, row 2 occupies client y 20 to 40 and is filled with the
    // selection colour, while y 2 lies in unselected row 1.
    EXPECT_EQ(host.Shot().pixelColor(client + QPoint(100, 22)), CWndScanList::kSelectedFill);
    EXPECT_EQ(host.Shot().pixelColor(client + QPoint(100, 2)), QColor(Qt::white));
}

TEST(WLANScanLists, ChannelRowsTitleEveryChannel) {
    ScanItems items = {Item(1, 40, 0, "a"), Item(6, 50, 0, "x"), Item(1, 60, 0, "b")};
    int count = 0;
    // Names are joined with commas in item order, and count gets the number of items on that
    // channel; a channel with no items gives an empty string and 0.
    EXPECT_EQ(CWndCHList::ChannelNames(items, 1, &count), QStringLiteral("a,b"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(CWndCHList::ChannelNames(items, 2, &count), QString());
    EXPECT_EQ(count, 0);

    ListHost<CWndCHList> host(QSize(200, 600));
    host.list.ShowRows(&items);
    // There are 13 channel rows of 40 pixels each, making 520.
    host.list.SetScrollRange(520);
    const int width = host.list.ClientRect().width();
    // Each channel row is two 20-pixel lines: the bold "Channel N(count)" title at x 3, and the
    // SSIDs below it at x 6.
    const auto row = [&](int channel, int n, const char* names) {
        return Reference(QSize(width, 40), [&](PaintDC& dc) {
            constexpr unsigned kLine = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX;
            dc.SelectFont(ScanListFont(true));
            dc.DrawText(QStringLiteral("Channel %1(%2)").arg(channel).arg(n),
                        QRect(3, 0, width - 3, 20), kLine | DT_VCENTER);
            dc.SelectFont(ScanListFont());
            dc.DrawText(QString::fromLatin1(names), QRect(6, 20, width - 6, 20), kLine);
        });
    };
    EXPECT_EQ(host.Area(QRect(0, 0, width, 40)), row(1, 2, "a,b"));
    EXPECT_EQ(host.Area(QRect(0, 40, width, 40)), row(2, 0, ""));
    EXPECT_EQ(host.Area(QRect(0, 200, width, 40)), row(6, 1, "x"));
    // Channel n's row starts at (n - 1) * 40, so channel 6 is at 200 and channel 13 at 480.
    EXPECT_EQ(host.Area(QRect(0, 480, width, 40)), row(13, 0, ""));
    const QImage white = Reference(QSize(width, 40), [](PaintDC&) {});
    EXPECT_EQ(host.Area(QRect(0, 520, width, 40)), white) << "no row after channel 13";

    // An empty scan shows no rows at all.
    const ScanItems none;
    // After an empty scan, even the first row's area stays white.
    host.list.ShowRows(&none);
    EXPECT_EQ(host.Area(QRect(0, 0, width, 40)), white);
}

// The dialogs against the simulated device on loopback.
class WLANSearch : public DeviceWindowTest {
  protected:
    void SetUp() override {
        devsim::IdentityProfile& p = MakeDevice();
        // With busyPolls at 0 the scan answers at once; AnimationAndCancelDuringASlowScan raises
        // it to 3. Each access point line gives channel, signal, flags and the SSID as hex, and
        // two of them are on channel 6.
        p.busyPolls = 0;
        p.accessPoints = {{1, "1 45 3 " + Hex("vexor-lab")},
                          {6, "6 55 1 " + Hex("office-5f")},
                          {6, "6 75 0 " + Hex("guest & visitors")}};
    }
    static std::string Hex(const std::string& text) {
        return QByteArray::fromStdString(text).toHex().toStdString();
    }

    // Steps of fake time, 200 ms each, run from the real event loop while the dialog's scan
    // waits for the device; `tick` sees the dialog after each step and says when to stop.
    void TickDuringScan(const std::function<bool()>& tick) {
        // The timer belongs to owner and fires every 10 ms of real time, and each firing advances
        // the fake clock one step. deleteLater stops it once tick returns true.
        auto* timer = new QTimer(&owner);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, tick] {
            clock.Advance(CDlgScan::kDotsMs);
            if (tick()) timer->deleteLater();
        });
        timer->start();
    }
};

TEST_F(WLANSearch, AnimationAndCancelDuringASlowScan) {
    server->identity().busyPolls = 3;  // about four seconds of scanning
    ASSERT_TRUE(Connect());
    QStringList shown;
    bool cancelWhileScanning = false;
    bool cancelEnabledEarly = false;
    std::size_t copies = 0;
    const int result = Run<CDlgSearchAP>([&](CDlgSearchAP& d) {
        const std::uint64_t start = clock.Now();
        TickDuringScan([&] {
            // Only the first eight status texts are kept: the dots grow from one to six and then
            // start again at one.
            if (shown.size() < 8) shown << d.List().Status();
            const bool cancel = d.GetDlgItem(IDCANCEL)->isEnabled();
            // The timer keeps ticking while Cancel is disabled. Cancel enabled before kCancelMs is
            // recorded as a failure; once it is enabled, the test notes whether rows are still
            // hidden, then clicks Cancel and stops the timer.
            if (!cancel && clock.Now() - start >= CDlgScan::kCancelMs) return false;
            if (cancel && clock.Now() - start < CDlgScan::kCancelMs) cancelEnabledEarly = true;
            if (!cancel) return false;
            cancelWhileScanning = !d.List().ShowsRows();
            d.ClickButton(IDCANCEL);
            return true;
        });
        // The click blocks until the scan has ended, so Items is read only after the scan has
        // finished.
        d.ClickButton(CDlgScan::kSearch);  // returns once the scan has ended
        copies = d.Items().size();
        EXPECT_TRUE(d.GetDlgItem(CDlgScan::kSearch)->isEnabled());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown, (QStringList{"Searching AP.", "Searching AP..", "Searching AP...",
                                  "Searching AP....", "Searching AP.....", "Searching AP......",
                                  "Searching AP.", "Searching AP.."}));
    EXPECT_FALSE(cancelEnabledEarly);
    EXPECT_TRUE(cancelWhileScanning);
    // All three access points were copied even though Cancel was pressed during the scan.
    EXPECT_EQ(copies, 3u) << "the scan finished before the dialog ended";
}

TEST_F(WLANSearch, SelectTakesOnlyARowWithAnAccessPoint) {
    ASSERT_TRUE(Connect());
    ScopedMessageBoxAnswers boxes;
    QString ssid;
    int secured = -1;
    struct Step {
        const char* what;
        int row;  // clicked before Select; -1: no click
        bool research;
        bool ends;
    };
    // Only the last step ends the dialog. Every earlier step must leave it open and add exactly
    // one "Select an AP" message: no row selected, a click below the three rows, or a new search
    // started after a selection.
    const Step steps[] = {
        {"nothing selected", -1, false, false},
        {"below the last access point", 5, false, false},
        {"a row selected, then a new search", 1, true, false},
        {"office-5f", 1, false, true},
    };
    int messages = 0;
    const int result = Run<CDlgSearchAP>([&](CDlgSearchAP& d) {
        // Advancing by kStartMs starts the first scan without any click.
        clock.Advance(CDlgScan::kStartMs);  // the scan begins by itself
        EXPECT_EQ(d.Items().size(), 3u);
        // Three rows of 20 pixels each give 60.
        EXPECT_EQ(d.List().GetScrollInfo().nMax, 60);
        for (const Step& s : steps) {
            if (s.row >= 0) {
                const QRect c = d.List().ClientRect();
                QTest::mouseClick(&d.List(), Qt::LeftButton, {},
                                  c.topLeft() + QPoint(40, s.row * 20 + 5));
            }
            if (s.research) d.ClickButton(CDlgScan::kSearch);
            d.ClickButton(IDOK);
            if (!s.ends) {
                EXPECT_TRUE(d.isVisible()) << s.what;
                ++messages;
                EXPECT_EQ(boxes.Calls().size(), static_cast<std::size_t>(messages)) << s.what;
            }
        }
        ssid = d.m_strSSID;
        secured = d.m_bSecured;
    });
    EXPECT_EQ(result, IDOK);
    for (const MessageBoxCall& call : boxes.Calls())
        EXPECT_EQ(call.text, QStringLiteral("Select an AP"));
    EXPECT_EQ(ssid, QStringLiteral("office-5f"));
    // Row 1 is office-5f; its flags value of 1 makes it secured.
    EXPECT_EQ(secured, 1);
}

TEST_F(WLANSearch, ChannelSelectTakesOnlyShownChannelRows) {
    struct Case {
        const char* what;
        bool empty;
        int row;   // clicked before Select; -1: no click
        int ends;  // the channel index taken, -1: the dialog stays
    };
    // Rows are 40 pixels high, so row 12 is channel 13 and row 13 lies below the last channel.
    const Case cases[] = {
        {"nothing selected", false, -1, -1},
        {"channel 1", false, 0, 0},
        {"channel 13", false, 12, 12},
        {"below channel 13", false, 13, -1},
        {"an empty scan shows no rows", true, 0, -1},
    };
    ASSERT_TRUE(Connect());
    for (const Case& c : cases) {
        // The clear stays on the server, so the empty case is kept last.
        if (c.empty) server->identity().accessPoints.clear();
        int index = -1;
        bool stays = false;
        const int result = Run<CDlgSearchChannel>([&](CDlgSearchChannel& d) {
            clock.Advance(CDlgScan::kStartMs);
            EXPECT_EQ(d.List().GetScrollInfo().nMax, 520) << c.what;
            // Tall enough to reach below channel 13.
            d.List().resize(d.List().width(), 600);
            if (c.row >= 0) {
                QTest::mouseClick(&d.List(), Qt::LeftButton, {},
                                  d.List().ClientRect().topLeft() + QPoint(40, c.row * 40 + 5));
            }
            d.ClickButton(IDOK);
            stays = d.isVisible();
            index = d.m_nChannelIndex;
        });
        if (c.ends < 0) {
            EXPECT_TRUE(stays) << c.what;
            // A dialog that stayed open reports IDCANCEL as its result.
            EXPECT_EQ(result, IDCANCEL) << c.what;
        } else {
            EXPECT_EQ(result, IDOK) << c.what;
            EXPECT_EQ(index, c.ends) << c.what;
        }
    }
}

TEST_F(WLANSearch, FailedScanSaysSoAndShowsNoRows) {
    // An empty WLAN mode makes the scan fail.
    server->identity().wlanMode = "";
    ASSERT_TRUE(Connect());
    ScopedMessageBoxAnswers boxes;
    Run<CDlgSearchChannel>([&](CDlgSearchChannel& d) {
        clock.Advance(CDlgScan::kStartMs);
        EXPECT_TRUE(d.Items().empty());
        // After the failed scan, the list still shows its 13 empty channel rows, with the full 520
        // range.
        EXPECT_TRUE(d.List().ShowsRows());
        EXPECT_EQ(d.List().GetScrollInfo().nMax, 520);
    });
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, QStringLiteral("Wireless LAN is not available."));
    EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, MB_ICONEXCLAMATION);
}

// The WLAN page's Search over USB: the connection stays.
class UsbMainWindow : public Window<QWidget> {
  public:
    int disconnects = 0;

  protected:
    // While USB is open, the window answers the connection check with 3, and with 0 otherwise.
    // WM_DISCONNECT is only counted; the test requires the count to stay 0.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_ENSURE_CONNECTION) return IsOpenedUSB() ? 3 : 0;
        if (msg == WM_DISCONNECT) {
            ++disconnects;
            return 1;
        }
        return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }
};

TEST(WLANSearchOverUsb, KeepsTheConnection) {
    ConfigHome home;
    constexpr int kPort = 9;
    testsupport::UsbTestPorts ports;
    testsupport::DevsimProcess sim;
    std::string error;
    ASSERT_TRUE(ports.Create({kPort}, &error)) << error;
    ASSERT_TRUE(
        sim.Start(ports.Link(kPort),
                  {"--settings", VEXOR_SOURCE_DIR "/tests/fixtures/identity_settings.txt", "--aps",
                   VEXOR_SOURCE_DIR "/tests/fixtures/access_points.txt", "--scan-polls", "0"},
                  &error))
        << error;
    // The vector is static because the callback is a captureless lambda that cannot hold a
    // reference; it is cleared so a repeated run starts empty.
    static std::vector<int> statuses;
    statuses.clear();
    CallbackDeviceStatus([](int code) { statuses.push_back(code); });
    ASSERT_EQ(OpenUSB(kPort), 0);
    WaitWhile([] { return statuses.empty(); }, 10000);
    // Exactly one status, USB ready, arrives after OpenUSB.
    ASSERT_EQ(statuses, std::vector<int>{DEVSTAT_USB_READY});

    UsbMainWindow main;
    CDlgWLAN page;
    page.Create(&main);
    main.show();
    // Flags 1 and wlan 1 are the only fields set in the record given to LoadWLANPage.
    ENVSInfo record{};
    record.flags = 1;
    record.wlan = 1;
    LoadWLANPage(&page, &record, 1);
    ScopedMessageBoxAnswers boxes;
    ScopedModalScript script(20000);
    script.When(CDlgSearchAP::kTemplate, [](Dialog& d) {
        auto& search = dynamic_cast<CDlgSearchAP&>(d);
        WaitWhile([&] { return !search.List().ShowsRows(); }, 15000);
        const QRect c = search.List().ClientRect();
        // A click 5 pixels into the client area selects row 0, which holds vexor-lab.
        QTest::mouseClick(&search.List(), Qt::LeftButton, {}, c.topLeft() + QPoint(40, 5));
        d.ClickButton(IDOK);
    });
    page.ClickButton(CDlgWLAN::kSearch);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(page.GetDlgItemText(CDlgWLAN::kSSID), QStringLiteral("vexor-lab"));
    EXPECT_EQ(main.disconnects, 0);
    EXPECT_TRUE(IsOpenedUSB());
    EXPECT_TRUE(boxes.Calls().empty());
    // The callback is removed before the simulator stops and the ports are removed.
    CloseUSB();
    CallbackDeviceStatus(nullptr);
    sim.Stop();
    ports.Remove();
}

}  // namespace
}  // namespace mxbeacon::test
