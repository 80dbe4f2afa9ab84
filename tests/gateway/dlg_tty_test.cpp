// The gateways' serial-port dialog against a port table of 16 ports, driven through its own
// controls: what Apply, the arrows and "Applies to all ports" store, what they refuse, and what
// Cancel leaves.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <functional>

#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "settings/gateway/dlg_tty.h"
#include "settings/gateway/port_texts.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

using platform::Dialog;
using T = CDlgTTY;

// A field of a packed record by value (gtest would bind a reference to it).
template <class T>
T Value(T field) {
    // This returns a copy, so EXPECT_EQ binds to that copy instead of to a field inside the packed
    // record.
    return field;
}

const QString kSevenBits = "If parity is None, only 8 data bits are supported.";
const QString kApplyToAll = "Apply to all ports?";

class PortDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // All 16 records get per-port values that include their index, so any value copied from
        // one port to another shows up in the checks.
        GatewayPortCount = 16;
        GatewayPortTable = std::make_unique<TTYPortRecord[]>(16);
        for (int i = 0; i < 16; ++i) {
            TTYPortRecord& p = GatewayPortTable[static_cast<std::size_t>(i)];
            p.baud = 9600;
            // As the comments here and in the tests read, parity sits from bit 5 up, data bits in
            // bits 2–3 and stop bits in the low two bits. Here that is even parity, 8 data bits
            // and 1 stop bit; port 4's 4u << 5 | 1u gives space parity with 1.5 stop bits.
            p.lineFormat = 1u << 5 | 3u << 2;  // even, 8 data bits, 1 stop bit
            p.lineCarried[0] = static_cast<std::uint8_t>(0xC0 | i);
            p.optionsCarried = static_cast<std::uint8_t>(0x70 | i);
            p.tcpPort = static_cast<std::uint16_t>(4001 + i);
            p.portCarried = static_cast<std::uint16_t>(0xE00 | i);
            p.timeoutMinutes = static_cast<std::uint16_t>(i);
            SetPortDescription(p, QStringLiteral("Port %1").arg(i + 1));
            // Only the first four ports have aclFlag set, to 32.
            p.aclFlag = i < 4 ? 32 : 0;
            p.aclAddress[0] = static_cast<std::uint8_t>(i);
        }
        // Port 4: 1.5 stop bits at a baud rate the list does not offer, space parity.
        GatewayPortTable[3].baud = 230400;
        GatewayPortTable[3].lineFormat = 4u << 5 | 3u << 2 | 1u;
        // This snapshot of all 16 records is what TableUnchanged and the per-field checks compare
        // against.
        before.assign(GatewayPortTable.get(), GatewayPortTable.get() + 16);
    }
    void TearDown() override { FreeGatewayPorts(); }

    // Runs the dialog on `port` with `steps` inside; its result.
    int Run(int port, const std::function<void(Dialog&)>& steps) {
        T dlg;
        // The port index is zero-based: index 5 shows the title "TTY 6".
        dlg.m_nPortIndex = port;
        // The script runs the steps once the dialog with this template is showing. If the steps
        // leave the dialog open, it is cancelled so that DoModal returns.
        script.When(T::kTemplate, [&](Dialog& d) {
            steps(d);
            if (d.isVisible()) d.EndDialog(platform::IDCANCEL);
        });
        return dlg.DoModal();
    }
    static void Select(Dialog& d, int id, const QString& text) {
        auto* combo = d.Item<QComboBox>(id);
        // findText gives −1 for a text the list lacks, and the assertion then reports the missing
        // text.
        combo->setCurrentIndex(combo->findText(text));
        ASSERT_GE(combo->currentIndex(), 0) << text.toStdString();
    }
    static void Type(Dialog& d, int id, const QString& text) {
        // The edit is focused, its contents selected, deleted and then typed as key events, the
        // way a user would change it.
        QLineEdit* edit = d.Item<QLineEdit>(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    bool TableUnchanged() const {
        // This compares the raw bytes of all 16 records against the snapshot.
        return std::memcmp(GatewayPortTable.get(), before.data(), sizeof(TTYPortRecord) * 16) == 0;
    }

    test::ConfigHome home;  // the program's resources, in English
    platform::ScopedModalScript script{10000};
    platform::ScopedMessageBoxAnswers answers;
    std::vector<TTYPortRecord> before;
};

TEST_F(PortDialog, NoParityWithSevenDataBitsIsRefusedByEveryButton) {
    const struct {
        const char* name;
        int button;
    } cases[] = {{"Apply", platform::IDOK},
                 {"<", T::kPrevious},
                 {">", T::kNext},
                 {"Applies to all ports", T::kApplyToAll}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These answers are local to the case: Yes is queued for the question that Applies to all
        // ports would ask.
        platform::ScopedMessageBoxAnswers boxes({platform::IDYES});
        const int result = Run(5, [&](Dialog& d) {
            Select(d, T::kParity, "NONE");
            Select(d, T::kDataBits, "7");
            Type(d, T::kTcpPort, "5555");
            d.ClickButton(c.button);
            // After the refusal the dialog stays open on the same port, with the typed TCP port
            // kept.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.GetDlgItemText(T::kTitle), "TTY 6");
            EXPECT_EQ(d.GetDlgItemText(T::kTcpPort), "5555");
        });
        EXPECT_EQ(result, platform::IDCANCEL);
        // The last message box shown must be the seven-data-bits warning.
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().text, kSevenBits);
        EXPECT_TRUE(TableUnchanged());
    }
}

TEST_F(PortDialog, ApplyToAllCopiesTheLineSettingsOnly) {
    // This answers Yes to the "Apply to all ports?" question.
    answers.Add(platform::IDYES);
    const int result = Run(2, [&](Dialog& d) {
        Select(d, T::kBaud, "57600");
        Select(d, T::kParity, "ODD");
        Select(d, T::kStopBits, "2");
        Select(d, T::kFlow, "RTS/CTS");
        // The Telnet and login-message choices are made by the text of their second item.
        Select(d, T::kTelnet, d.Item<QComboBox>(T::kTelnet)->itemText(1));
        Select(d, T::kLoginMessage, d.Item<QComboBox>(T::kLoginMessage)->itemText(1));
        Type(d, T::kTimeout, "77");
        Type(d, T::kTcpPort, "5003");
        Type(d, T::kDescription, "Shown port");
        d.ClickButton(T::kApplyToAll);
        d.ClickButton(platform::IDOK);
    });
    EXPECT_EQ(result, platform::IDOK);
    ASSERT_EQ(answers.Calls().size(), 1u);
    EXPECT_EQ(answers.Calls()[0].text, kApplyToAll);
    EXPECT_EQ(answers.Calls()[0].flags, platform::MB_YESNO | platform::MB_ICONQUESTION);
    const TTYPortRecord& shown = GatewayPortTable[2];
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const TTYPortRecord& p = GatewayPortTable[static_cast<std::size_t>(i)];
        const TTYPortRecord& was = before[static_cast<std::size_t>(i)];
        EXPECT_EQ(Value(p.baud), 57600u);
        // The result is odd parity, 8 data bits and 2 stop bits.
        EXPECT_EQ(p.lineFormat, 2u << 5 | 3u << 2 | 2u);
        // RTS/CTS is stored as 1 << 5 in the flow field.
        EXPECT_EQ(p.flow, 1u << 5);
        // SetUp gave each port a different lineCarried[0], yet every port now holds the shown
        // port's value, so it is copied along with the line settings.
        EXPECT_EQ(p.lineCarried[0], shown.lineCarried[0]);
        // After the Telnet and login choices of item 1, every port's options read 3.
        EXPECT_EQ(p.options, 3u);
        EXPECT_EQ(Value(p.timeoutMinutes), 77u);
        // Per port: the TCP port, the description, the carried bytes of the network entry and
        // the access-control fields.
        EXPECT_EQ(Value(p.tcpPort), i == 2 ? 5003u : was.tcpPort);
        EXPECT_EQ(PortDescription(p), i == 2 ? "Shown port" : PortDescription(was));
        EXPECT_EQ(p.optionsCarried, was.optionsCarried);
        EXPECT_EQ(Value(p.portCarried), Value(was.portCarried));
        EXPECT_EQ(p.aclFlag, was.aclFlag);
        EXPECT_EQ(p.aclAddress[0], was.aclAddress[0]);
    }
}

TEST_F(PortDialog, NumbersAreHeldWhenTheEditIsLeftOrAButtonPressed) {
    const struct {
        const char* name;
        bool byMouse;  // the click takes the focus from the edit first
    } cases[] = {{"mouse", true}, {"key or program", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again so that the second case starts from a fresh table; the first case
        // changes port 0.
        SetUp();
        const int result = Run(0, [&](Dialog& d) {
            // These values are out of range: 2000 is held to 1440 and 70000 to 65535.
            Type(d, T::kTimeout, "2000");
            Type(d, T::kTcpPort, "70000");
            if (c.byMouse) {
                // The mouse click takes the focus from the edit before the button acts, while
                // ClickButton does not; in both cases the numbers must be held.
                QTest::mouseClick(d.Item<QAbstractButton>(T::kNext), Qt::LeftButton);
            } else {
                d.ClickButton(T::kNext);
            }
            EXPECT_EQ(d.GetDlgItemText(T::kTitle), "TTY 2");
            d.ClickButton(T::kPrevious);
            // Back on the first port, the held values are shown, so they were stored when the
            // dialog left that port.
            EXPECT_EQ(d.GetDlgItemText(T::kTimeout), "1440");
            EXPECT_EQ(d.GetDlgItemText(T::kTcpPort), "65535");
            d.ClickButton(platform::IDOK);
        });
        EXPECT_EQ(result, platform::IDOK);
        EXPECT_EQ(Value(GatewayPortTable[0].timeoutMinutes), 1440u);
        EXPECT_EQ(Value(GatewayPortTable[0].tcpPort), 65535u);
    }
}

TEST_F(PortDialog, ValuesTheListsCannotShowAreKeptAndCancelKeepsTheTable) {
    // Port 4 shows no baud rate and no stop bits; Apply keeps both as the device had them.
    EXPECT_EQ(Run(3,
                  [&](Dialog& d) {
                      // Index −1 means nothing is selected, since neither 230400 nor 1.5 stop bits
                      // is in its list.
                      EXPECT_EQ(d.Item<QComboBox>(T::kBaud)->currentIndex(), -1);
                      EXPECT_EQ(d.Item<QComboBox>(T::kStopBits)->currentIndex(), -1);
                      EXPECT_EQ(d.GetDlgItemText(T::kParity), "SPACE");
                      d.ClickButton(platform::IDOK);
                  }),
              platform::IDOK);
    // With no selection made, Apply leaves port 4's record byte for byte as it was.
    EXPECT_TRUE(TableUnchanged());
    // The line is shown as baud-parity-data bits-stop bits-flow.
    EXPECT_EQ(FormatSerialLine(GatewayPortTable[3]), "230400-S-8-1.5-NF");

    EXPECT_EQ(Run(7,
                  [&](Dialog& d) {
                      Select(d, T::kBaud, "2400");
                      Type(d, T::kDescription, "changed");
                      // After changes on port 8 and a move to port 9, Cancel still leaves the
                      // whole table as it was before the dialog.
                      d.ClickButton(T::kNext);
                      d.ClickButton(platform::IDCANCEL);
                  }),
              platform::IDCANCEL);
    EXPECT_TRUE(TableUnchanged());
    // No message box was shown in either run.
    EXPECT_TRUE(answers.Calls().empty());
}

}  // namespace
}  // namespace mxbeacon
