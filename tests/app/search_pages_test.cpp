// The search pages on their own: column layouts and the column menu, the Local page's rows and
// sort, the Remote page's typed entries and the USB page's port list, with a stand-in main window
// that records the connect requests. No device and no search here.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/cmxbeacon_dlg.h"
#include "app/dlg_local.h"
#include "app/dlg_remote.h"
#include "app/dlg_usb.h"
#include "app/login_cache.h"
#include "platform/core/usb_serial_ports.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "tests/app/main_dialog_fixture.h"
#include "tests/app/search_pages_fixture.h"
#include "tests/support/usb_test_ports.h"

namespace mxbeacon {
namespace {

using platform::ScopedMessageBoxAnswers;
using test::Headers;
using test::HostedPage;
using test::MainStandIn;
using test::Record;
using test::RowText;
using Strings = std::vector<std::string>;

// Loads resource string `id` in the current language. A missing id gives an empty QString, so a
// check against it would compare with empty text.
QString String(int id) {
    return platform::Resources::Instance().LoadString(id).value_or(QString());
}

// ---- Column layouts (one body for the three pages; the Remote page stands for them)

TEST(SearchColumnLayout, LoadsAndSavesBack) {
    // One layout text for head2, the headers and widths it should produce in display order, the
    // expected m_nColumnFlags, and the text SaveColumnLayout should write back.
    struct Case {
        const char* name;
        const char* layout;
        Strings headers;
        std::vector<int> widths;
        int flags;
        const char* saved;
    };
    // The cases pin the parser's rules. A token without a colon makes no column ("MAC110" gives
    // none) and names must match case ("mac:10" is dropped). A width that is not a number, or is
    // negative, becomes 0. A repeated name makes a second column, and a trailing comma adds
    // nothing.
    const Case cases[] = {
        {"empty", "", {"MAC", "IP"}, {110, 110}, COLUMN_MAC | COLUMN_IP, "MAC:110,IP:110"},
        {"order and widths", "IP:90,MAC:70", {"IP", "MAC"}, {90, 70}, 3, "IP:90,MAC:70"},
        {"unknown name dropped",
         "MAC:110,Foo:50,Comment:120",
         {"MAC", "Comment"},
         {110, 120},
         COLUMN_MAC | COLUMN_COMMENT,
         "MAC:110,Comment:120"},
        {"no colon", "MAC110", {}, {}, COLUMN_MAC, ""},
        {"name twice", "IP:50,IP:60", {"IP", "IP"}, {50, 60}, 3, "IP:50,IP:60"},
        {"names with case", "mac:10,Product:30", {"Product"}, {30}, 5, "Product:30"},
        {"width no number", "MAC:x,IP:-5", {"MAC", "IP"}, {0, 0}, 3, "MAC:0,IP:0"},
        {"trailing comma", "IP:40,", {"IP"}, {40}, 3, "IP:40"},
    };
    // Each case gets a fresh config home and a newly built page, with head2 set first, so no
    // column state carries over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ConfigHome home;
        g_appSettings.head2 = QString::fromUtf8(c.layout);
        HostedPage<CDlgRemote> hosted;
        CDlgRemote& page = hosted.page;
        EXPECT_EQ(Headers(page), c.headers);
        std::vector<int> widths;
        for (const int column : page.m_list->GetColumnOrder())
            widths.push_back(page.m_list->GetColumnWidth(column));
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(page.m_nColumnFlags, c.flags);
        // The preset text shows SaveColumnLayout overwrites its output even when there are no
        // columns; the "no colon" case must come back as "", not "unchanged".
        QString saved = QStringLiteral("unchanged");
        page.SaveColumnLayout(saved);
        EXPECT_EQ(saved.toStdString(), c.saved);
    }
}

// Resources is a process-wide instance, so the language is set back to English at the end; EXPECT
// failures do not stop the test, so the reset still runs. Translated headers must still save under
// their English keys.
TEST(SearchColumnLayout, KoreanHeadersKeepEnglishKeys) {
    test::ConfigHome home;
    platform::Resources::Instance().SetLanguage(platform::kLangKorean);
    g_appSettings.head1 = QStringLiteral("MAC:100,Product:80,Comment:120");
    HostedPage<CDlgLocal> hosted;
    EXPECT_EQ(Headers(hosted.page), (Strings{"MAC", "제품", "설명"}));
    QString saved;
    hosted.page.SaveColumnLayout(saved);
    EXPECT_EQ(saved, g_appSettings.head1);
    platform::Resources::Instance().SetLanguage(platform::kLangEnglish);
}

// The saved layout follows the header's display order, not the logical column order, and it is
// never cut in the middle of a token.
TEST(SearchColumnLayout, SavesTheDisplayOrderAndOnlyWholeTokens) {
    test::ConfigHome home;
    g_appSettings.head2 = QStringLiteral("MAC:110,IP:90,Comment:120");
    HostedPage<CDlgRemote> hosted;
    CSearchListPage& page = hosted.page;
    // moveSection changes only the visual position, as a drag does; logical column 2 stays
    // Comment.
    page.m_list->header()->moveSection(2, 0);  // the user drags Comment to the front
    QString saved;
    page.SaveColumnLayout(saved);
    EXPECT_EQ(saved, QStringLiteral("Comment:120,MAC:110,IP:90"));

    // Wide columns would pass the field: the text ends after the last token that fits.
    for (int column = 0; column < 3; ++column) page.m_list->setColumnWidth(column, 1000000);
    // Thirty more Comment columns push the text past kColumnLayoutLimit. Each new column is then
    // widened, so every token is "Comment:1000000": 15 characters, or 16 with its comma.
    for (int i = 0; i < 30; ++i) page.ToggleColumn(COLUMN_COMMENT, true);
    for (int column = 0; column < page.m_list->GetColumnCount(); ++column)
        page.m_list->setColumnWidth(column, 1000000);
    page.SaveColumnLayout(saved);
    // Ending within 16 characters of the limit means the cut came after the last whole token that
    // fits, with less than one more token's room left.
    EXPECT_LE(saved.size(), kColumnLayoutLimit);
    EXPECT_GT(saved.size(), kColumnLayoutLimit - 16);
    // Every token still ends in ":1000000", so no token was cut short.
    for (const QString& token : saved.split(QLatin1Char(',')))
        EXPECT_TRUE(token.endsWith(QLatin1String(":1000000"))) << token.toStdString();
}

// The main dialog keeps the three layouts in the preferences when it closes, the USB one too.
TEST(SearchColumnLayout, TheMainDialogSavesAllThreeLayouts) {
    // Writes all three heads to the ini and loads them through LoadAppSettings, so the dialog
    // starts from the file rather than from defaults.
    test::ConfigHome home;
    home.WriteIni("[List]\nHead1=IP:90,MAC:70\nHead2=MAC:60\nHead3=MAC:50,Comment:40\n");
    LoadAppSettings(g_appSettings);
    platform::ScopedModalScript script(10000);
    test::RunMainDialog(script, [](CmxBeaconDlg& main) {
        EXPECT_EQ(Headers(main.m_dlgUSB), (Strings{"MAC", "Comment"}));
        // Switching IP on in the USB page changes only Head3; the saved text must show IP appended
        // at the end with the 120 width of a newly shown column.
        test::ChooseColumnMenu(main.m_dlgUSB, CSearchListPage::kMenuIP);
    });
    const QByteArray ini = home.ReadIni();
    EXPECT_TRUE(ini.contains("Head1=IP:90,MAC:70")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Head2=MAC:60")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Head3=MAC:50,Comment:40,IP:120")) << ini.toStdString();
}

// ---- The column menu

TEST(SearchColumnMenu, ChecksTogglesAndOpensOnlyOnTheHeader) {
    test::ConfigHome home;
    g_appSettings.head2 = QStringLiteral("IP:90,MAC:70");
    HostedPage<CDlgRemote> hosted;
    CDlgRemote& page = hosted.page;
    page.SetDeviceRecord("00:11:22:33:44:55", "VX-200", "10.0.0.9", "hall");

    // `menu` holds the check/enable pairs read while the menu is open, before `command` takes
    // effect.
    struct Step {
        const char* name;
        int command;
        std::string menu;  // the states shown before the command
        Strings headers;
    };
    // Traced from "IP,MAC": MAC is always checked and grayed. Product is appended at the end, and
    // IP switched off then on again also goes to the end, not back to the front. Choosing the
    // grayed MAC item or dismissing the menu (0) leaves the headers as they are.
    const Step steps[] = {
        {"product on", CSearchListPage::kMenuProduct, "cg ce -e -e", {"IP", "MAC", "Product"}},
        {"IP off", CSearchListPage::kMenuIP, "cg ce ce -e", {"MAC", "Product"}},
        {"IP on again: at the end",
         CSearchListPage::kMenuIP,
         "cg -e ce -e",
         {"MAC", "Product", "IP"}},
        {"MAC stays", CSearchListPage::kMenuMac, "cg ce ce -e", {"MAC", "Product", "IP"}},
        {"dismissed", 0, "cg ce ce -e", {"MAC", "Product", "IP"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(test::ChooseColumnMenu(page, s.command), s.menu);
        EXPECT_EQ(Headers(page), s.headers);
        // The one row comes back selected with its cells under the new columns.
        ASSERT_EQ(page.m_list->GetItemCount(), 1);
        EXPECT_EQ(page.m_list->GetFirstSelected(), 0);
    }
    // Cells follow the display order MAC, Product, IP. The comment "hall" has no column, so it
    // does not appear.
    EXPECT_EQ(RowText(page, 0), "00:11:22:33:44:55|VX-200|10.0.0.9");
    // GetColumnOrder maps a display position to a logical column; position 2 is the IP column
    // added last.
    const int ip = page.m_list->GetColumnOrder()[2];
    EXPECT_EQ(page.m_list->GetColumnWidth(ip), 120);  // the width of a column switched on

    // Elsewhere than on the header nothing opens.
    const QPoint inRows = page.m_list->viewport()->mapToGlobal(QPoint(10, 10));
    // A right click over the rows opens no menu, so the answer callback never runs and the states
    // string stays empty.
    EXPECT_EQ(test::ChooseColumnMenu(page, CSearchListPage::kMenuIP, inRows), "");
    EXPECT_EQ(Headers(page), (Strings{"MAC", "Product", "IP"}));
}

// A layout with no valid token leaves zero columns, yet the MAC item is still checked and grayed;
// choosing IP then shows IP alone.
TEST(SearchColumnMenu, WithoutAMacColumnTheMacItemStaysCheckedAndGrayed) {
    test::ConfigHome home;
    g_appSettings.head1 = QStringLiteral("MAC110");
    HostedPage<CDlgLocal> hosted;
    EXPECT_EQ(hosted.page.m_list->GetColumnCount(), 0);
    EXPECT_EQ(test::ChooseColumnMenu(hosted.page, CSearchListPage::kMenuIP), "cg -e -e -e");
    EXPECT_EQ(Headers(hosted.page), (Strings{"IP"}));
}

// ---- Local rows, sort and clicks

class LocalRows : public ::testing::Test {
  protected:
    // The layout is set before the page is built so that all four columns exist. FillList(nullptr)
    // makes rows from m_arrRecords.
    void SetUp() override {
        g_appSettings.head1 = QStringLiteral("MAC:110,IP:110,Product:80,Comment:120");
        hosted = std::make_unique<HostedPage<CDlgLocal>>();
        // Three devices and, second, an answer without a MAC text (it gets no row).
        for (const _NETWORK& r : {Record("00:00:00:00:00:0B", "10.0.0.10", "VX-200", "b"),
                                  Record("", "10.0.0.1", "VX-100", "no mac"),
                                  Record("00:00:00:00:00:0A", "10.0.0.9", "VX-300", "c"),
                                  Record("00:00:00:00:00:0C", "9.255.0.1", "VX-100", "a")}) {
            // The page owns its records through unique_ptr; the MAC-less record stays at index 1
            // even though it gets no row.
            page().m_arrRecords.push_back(std::make_unique<_NETWORK>(r));
        }
        page().FillList(nullptr);
    }
    void TearDown() override { FreeLoginCache(); }
    CDlgLocal& page() { return hosted->page; }
    // Texts of one logical column, top row first.
    Strings Column(int column) {
        Strings out;
        for (int row = 0; row < page().m_list->GetItemCount(); ++row)
            out.push_back(page().m_list->GetItemText(row, column).toStdString());
        return out;
    }
    // Clicks the centre of the row's current visual rectangle, so after a sort it hits whatever
    // device now sits at that row.
    void ClickRow(int row) {
        CMyListCtrl* list = page().m_list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->topLevelItem(row)).center());
    }

    test::ConfigHome home;
    std::unique_ptr<HostedPage<CDlgLocal>> hosted;
};

TEST_F(LocalRows, ColumnClicksSortAndKeepTheSelectedDevice) {
    // Four records give three rows because the record without a MAC text is skipped.
    ASSERT_EQ(page().m_list->GetItemCount(), 3);
    page().m_list->SetSelected(2, true);  // 00:..:0C
    struct Step {
        const char* name;
        int column;
        Strings ips;
        std::uint8_t ascending;
        int sortCode;
    };
    const Step steps[] = {
        {"IP: numeric order", 1, {"9.255.0.1", "10.0.0.9", "10.0.0.10"}, 1, SORT_IP},
        {"IP again: descending", 1, {"10.0.0.10", "10.0.0.9", "9.255.0.1"}, 0, SORT_IP},
        {"MAC: ascending again", 0, {"10.0.0.9", "10.0.0.10", "9.255.0.1"}, 1, SORT_EUI},
        {"Product", 2, {"9.255.0.1", "10.0.0.10", "10.0.0.9"}, 1, SORT_DEVICE},
        {"Comment", 3, {"9.255.0.1", "10.0.0.10", "10.0.0.9"}, 1, SORT_COMMENT},
        {"Comment again", 3, {"10.0.0.9", "10.0.0.10", "9.255.0.1"}, 0, SORT_COMMENT},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        test::ClickHeader(page(), s.column);
        EXPECT_EQ(Column(1), s.ips);
        EXPECT_EQ(page().m_bAscending, s.ascending);
        EXPECT_EQ(page().GetSortCode(), s.sortCode);
        // The selection follows device 0C through every re-sort, not its row position.
        const int selected = page().m_list->GetFirstSelected();
        ASSERT_GE(selected, 0);
        EXPECT_EQ(page().m_list->GetItemText(selected, 0).toStdString(), "00:00:00:00:00:0C");
    }
}

TEST_F(LocalRows, OneRowDoesNotSort) {
    // Only the first record, 0B, is kept. With a single row a header click neither flips
    // m_bAscending nor records a sort column, so the sort code stays at its MAC default.
    page().m_arrRecords.resize(1);
    page().FillList(nullptr);
    page().m_bAscending = 0;
    test::ClickHeader(page(), 1);
    EXPECT_EQ(page().m_bAscending, 0);
    EXPECT_TRUE(page().m_strSortColumn.isEmpty());
    EXPECT_EQ(page().GetSortCode(), SORT_EUI);  // before any sort: MAC
}

// Rows and records part where a record has no MAC text: a click connects the row's own device.
TEST_F(LocalRows, AClickConnectsTheDeviceOfThatRow) {
    MainStandIn main;
    for (const char* mac : {"00:00:00:00:00:0A", "00:00:00:00:00:0B", "00:00:00:00:00:0C"})
        AddDefaultLogin(mac, "admin", "secret");
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        main.requests.clear();
        ClickRow(row);
        ASSERT_EQ(main.requests.size(), 1u);
        EXPECT_EQ(main.requests[0].msg, WM_CONNECT_NETWORK);
        // Row 1 holds record index 2 because the MAC-less record sits between them; the request
        // must carry the MAC of the clicked row.
        EXPECT_EQ(page().m_list->GetItemText(row, 0).toStdString(), main.requests[0].record.eui);
    }
    // After a sort too.
    test::ClickHeader(page(), 1);
    main.requests.clear();
    ClickRow(0);
    ASSERT_EQ(main.requests.size(), 1u);
    EXPECT_STREQ(main.requests[0].record.ip, "9.255.0.1");
}

// A device without a login asks for one first; a refused login asks again after 200 ms, once.
TEST_F(LocalRows, LoginsAskedBeforeAndAfterARefusal) {
    MainStandIn main;
    // Answering -1 to every request makes the page treat each connect as a refused login.
    main.answer = [](const MainStandIn::Request&) { return -1; };  // every login refused
    platform::ScopedModalScript script(5000);
    script.When(CDlgLogin::kTemplate, test::AnswerLogin("op", "one"));
    // Row 0 is 0B, which has no cache entry. The dialog's answer is stored in the cache even
    // though the connect that follows is refused.
    ClickRow(0);  // no cache entry with a login: the dialog, then the connect
    ASSERT_EQ(main.requests.size(), 1u);
    const LoginCacheEntry* entry = FindLogin("00:00:00:00:00:0B");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->id, "op");
    EXPECT_STREQ(entry->password, "one");
    // A refusal right after the prompt starts no retry timer.
    EXPECT_FALSE(page().IsTimerRunning(CDlgLocal::kTimerLogin));  // the prompt's retry is final

    script.When(CDlgLogin::kTemplate, test::AnswerLogin("op", "two"));
    main.requests.clear();
    // The cached login is refused, so kTimerLogin starts. Within 2000 ms the page asks again,
    // sends a second request and caches "two".
    ClickRow(0);  // a cached login: straight to the connect, refused
    ASSERT_EQ(main.requests.size(), 1u);
    EXPECT_TRUE(page().IsTimerRunning(CDlgLocal::kTimerLogin));
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.requests.size() == 2; }, 2000));
    EXPECT_STREQ(FindLogin("00:00:00:00:00:0B")->password, "two");
    // Zero pending means each scripted dialog answer was used.
    EXPECT_EQ(script.Pending(), 0u);

    // Cancelled: nothing is sent.
    script.When(CDlgLogin::kTemplate, test::AnswerLogin(nullptr, nullptr));
    main.requests.clear();
    ClickRow(1);
    EXPECT_TRUE(main.requests.empty());
}

TEST_F(LocalRows, DeselectAllAndTheResultCount) {
    // FillList(nullptr) leaves the result text at a count of 0, although three rows are shown.
    EXPECT_EQ(page().GetDlgItemText(CDlgLocal::kResult), QStringLiteral("%1 (0)").arg(String(104)));
    page().m_list->SetSelected(1, true);
    page().DeselectAll();
    // DeselectAll clears only the selection; the three rows stay.
    EXPECT_EQ(page().m_list->GetFirstSelected(), -1);
    EXPECT_EQ(page().m_list->GetItemCount(), 3);
}

// A search refused by the main dialog (the user keeps the connection) changes nothing.
TEST_F(LocalRows, ASearchTheUserDeclinesKeepsTheList) {
    // Answering 0 to WM_CONFIRM_DISCONNECT declines the disconnect; the search must then send
    // nothing more and leave rows and records as they were.
    MainStandIn main;
    main.answer = [](const MainStandIn::Request& r) {
        return r.msg == WM_CONFIRM_DISCONNECT ? 0 : 1;
    };
    page().ClickButton(CDlgLocal::kSearch);
    ASSERT_EQ(main.requests.size(), 1u);
    EXPECT_EQ(main.requests[0].msg, WM_CONFIRM_DISCONNECT);
    EXPECT_EQ(page().m_list->GetItemCount(), 3);
    EXPECT_EQ(page().m_arrRecords.size(), 4u);
}

// ---- Remote entries

TEST(RemoteEntry, HostAndPortOfTheTypedText) {
    struct Case {
        std::string text;
        // `port` is ignored for refused cases.
        const char* host;  // null: refused with 140
        int port;
    };
    // 127 characters is the longest host accepted; 128 is refused with or without a port.
    const std::string longHost(128, 'h');
    const std::string longestHost(127, 'h');
    // Worked parses. With no colon the port defaults to 57457, while "host:" gives 0. ":x" is kept
    // whole as the host. "fe80::1" splits at its first colon and gives port 0, as do 70000 and
    // "-1". "8443:9" reads 8443, and "12ab" reads its leading digits, 12.
    const Case cases[] = {
        {"192.168.0.5:8443", "192.168.0.5", 8443},
        {"192.168.0.5", "192.168.0.5", 57457},
        {"host:", "host", 0},
        {":x", ":x", 57457},
        {"fe80::1", "fe80", 0},
        {"h:70000", "h", 0},
        {"h:65535", "h", 65535},
        {"h:8443:9", "h", 8443},
        {"h:-1", "h", 0},
        {"h:12ab", "h", 12},
        {"", nullptr, 0},
        {longHost, nullptr, 0},
        {longHost + ":80", nullptr, 0},
        {longestHost, longestHost.c_str(), 57457},
    };
    test::ConfigHome home;
    HostedPage<CDlgRemote> hosted;
    CDlgRemote& page = hosted.page;
    MainStandIn main;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        main.requests.clear();
        ScopedMessageBoxAnswers answers;
        page.m_editHost->setText(QString::fromStdString(c.text));
        page.ClickButton(CDlgRemote::kSearch);
        if (c.host == nullptr) {
            EXPECT_TRUE(main.requests.empty());
            ASSERT_EQ(answers.Calls().size(), 1u);
            EXPECT_EQ(answers.Calls()[0].text, String(140));
            // The refusal box is checked for its text and for the flag value 48.
            EXPECT_EQ(answers.Calls()[0].flags, 48u);
            continue;
        }
        EXPECT_TRUE(answers.Calls().empty());
        ASSERT_EQ(main.requests.size(), 1u);
        const _NETWORK& r = main.requests[0].record;
        EXPECT_STREQ(r.ip, c.host);
        EXPECT_EQ(r.port, c.port);
        EXPECT_STREQ(r.path, "vdb");
        EXPECT_EQ(r.secure, 1);
        // A typed entry carries no MAC.
        EXPECT_STREQ(r.eui, "");  // typed: the main dialog asks for the login
    }
}

// SetDeviceRecord cuts each text to its field. The 20-character MAC keeps 17 characters and the
// 19-character product keeps 15. The comment keeps 32 bytes: the 6 UTF-8 bytes of the two Korean
// characters plus 26 'c'.
TEST(RemoteEntry, DeviceRecordTextsAreCutToTheirFields) {
    test::ConfigHome home;
    g_appSettings.head2 = QStringLiteral("MAC:110,IP:110,Product:80,Comment:120");
    HostedPage<CDlgRemote> hosted;
    CDlgRemote& page = hosted.page;
    const std::string comment = "설명" + std::string(40, 'c');  // 6 bytes of Korean first
    page.SetDeviceRecord("00:11:22:33:44:55:66", "PRODUCT-NAME-LONGER", "10.1.2.3",
                         comment.c_str());
    EXPECT_STREQ(page.m_Record.eui, "00:11:22:33:44:55");
    EXPECT_STREQ(page.m_Record.device, "PRODUCT-NAME-LO");
    EXPECT_EQ(std::string(page.m_Record.comment), comment.substr(0, 32));
    EXPECT_EQ(RowText(page, 0),
              "00:11:22:33:44:55|10.1.2.3|PRODUCT-NAME-LO|" + comment.substr(0, 32));
    // A cut inside a character leaves the character out.
    page.SetDeviceRecord("m", "", "", (std::string(31, 'c') + "설").c_str());
    EXPECT_EQ(std::string(page.m_Record.comment), std::string(31, 'c'));
    // A record with all texts empty leaves no row.
    page.SetDeviceRecord("", "", "", "");
    EXPECT_EQ(page.m_list->GetItemCount(), 0);
}

// ---- USB port list

TEST(UsbPortList, ListsTheHookPortsAfreshOnEachDropDown) {
    // Each step rewrites the hook variable with "number=link" pairs, and opening the drop-down
    // must rebuild the list from the ports that exist then.
    test::ConfigHome home;
    HostedPage<CDlgUSB> hosted;
    CDlgUSB& page = hosted.page;
    testsupport::UsbTestPorts ports;
    std::string error;
    struct Step {
        std::vector<int> numbers;  // empty: no port at all
        QStringList entries;
    };
    const Step steps[] = {
        {{3, 12}, {"USB - ttyACM3", "USB - ttyACM12"}},
        {{12}, {"USB - ttyACM12"}},
        {{}, {}},
        {{0}, {"USB - ttyACM0"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.entries.join(',').toStdString());
        // The variable still names port 12 here, but with the ports removed the list comes out
        // empty.
        if (s.numbers.empty()) {
            ports.Remove();
        } else {
            ASSERT_TRUE(ports.Create({}, &error));
            std::string hook;
            for (const int n : s.numbers)
                hook += (hook.empty() ? "" : ",") + std::to_string(n) + "=" + ports.Link(n);
            ::setenv(platform::kTestSerialPortsVariable, hook.c_str(), 1);
        }
        ScopedMessageBoxAnswers answers;
        page.m_comboPort->showPopup();
        QStringList entries;
        for (int i = 0; i < page.m_comboPort->count(); ++i)
            entries << page.m_comboPort->itemText(i);
        EXPECT_EQ(entries, s.entries);
        // An empty list shows message 141 and starts kTimerCloseList, which closes the popup
        // within 2000 ms.
        if (s.entries.isEmpty()) {
            ASSERT_EQ(answers.Calls().size(), 1u);
            EXPECT_EQ(answers.Calls()[0].text, String(141));
            EXPECT_TRUE(page.IsTimerRunning(CDlgUSB::kTimerCloseList));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return !page.m_comboPort->view()->isVisible(); }, 2000));
        } else {
            EXPECT_TRUE(answers.Calls().empty());
            page.m_comboPort->hidePopup();
        }
    }
}

// With an empty port list, Open sends no request to the main window; the page starts with Open
// shown and Close hidden.
TEST(UsbPortList, OpenWithoutAPortSendsNothing) {
    test::ConfigHome home;
    HostedPage<CDlgUSB> hosted;
    MainStandIn main;
    EXPECT_TRUE(hosted.page.isVisible());
    EXPECT_TRUE(hosted.page.GetDlgItem(CDlgUSB::kOpen)->isVisible());
    EXPECT_FALSE(hosted.page.GetDlgItem(CDlgUSB::kClose)->isVisible());
    hosted.page.ClickButton(CDlgUSB::kOpen);
    EXPECT_TRUE(main.requests.empty());
}

}  // namespace
}  // namespace mxbeacon
