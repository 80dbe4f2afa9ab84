/*
 * Drives the network page through a fixture that loads an ENVSInfo record into it, edits its
 * controls with keystrokes, clicks and combo choices, and sends it the save message. State()
 * renders each control's enabled flag, check and shown value as one string, so every load, handler
 * or WLAN mode change is checked against a whole expected picture. The page reads and writes the
 * fixture's record through a pointer, so save tests compare that record byte for byte with a copy
 * taken before the edit. A refused save must show one exclamation box with the message of the
 * first failing check and put focus on its control.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cstring>
#include <functional>

#include "platform/ui/message_box.h"
#include "settings/dlg_network.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"

namespace mxbeacon {
namespace {

using namespace platform;
using P = CDlgNetwork;

// Lays the octets out in memory order a, b, c, d; the resulting integer depends on host byte
// order, which is why records are compared whole with memcmp.
std::uint32_t Stored(unsigned a, unsigned b, unsigned c, unsigned d) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                   static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d)};
    std::uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// Takes exactly 32 hex digits, one pair per byte, e.g. the trailing "10" is byte 15 of
// 2001:db8::10.
void SetIPv6(std::uint8_t out[16], const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    std::memcpy(out, bytes.constData(), 16);
}

// A device record with every field of the page set and bits outside the page's set too.
ENVSInfo Record(std::uint32_t pageFlags) {
    // Zeroed first, so every field not set below reads zero.
    ENVSInfo s{};
    std::strcpy(s.device, "VX-200");
    s.ipv4Address = Stored(192, 168, 0, 10);
    s.ipv4Subnet = Stored(255, 255, 255, 0);
    s.ipv4Gateway = Stored(192, 168, 0, 1);
    s.ipv4Dns = Stored(8, 8, 4, 4);
    SetIPv6(s.ipv6Address, "20010db8000000000000000000000010");
    s.ipv6Prefix = 64;
    SetIPv6(s.ipv6Gateway, "fe800000000000000000000000000001");
    SetIPv6(s.ipv6Dns, "20014860486000000000000000008888");
    // Bits 0, 11 and 29 are set beside the page's flags; the save cases then expect them
    // unchanged.
    s.flags = pageFlags | 1u << 0 | 1u << 11 | 1u << 29;
    s.wlan = 0x1801;
    return s;
}

// Short names for the page's flag bits, combined below into the flags of each loaded record.
constexpr std::uint32_t kDhcp = P::kFlagDhcp, kAutoDns = P::kFlagAutoDns, kV6 = P::kFlagIPv6,
                        kRandom = P::kFlagRandomEui, kV6Static = P::kFlagIPv6Static,
                        kAutoDns6 = P::kFlagAutoDns6;

class TestParent : public Window<QWidget> {};

class NetworkPage : public ::testing::Test {
  public:
    // The parent is shown and active before any test, so key clicks and focus checks reach the
    // page.
    NetworkPage() {
        parent.resize(700, 500);
        page.Create(&parent);
        parent.show();
        parent.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    // The page gets a pointer to the member record, so a save writes into record; usable 0 loads
    // with IPv6 unavailable, and the "no IPv6 on the device" case shows every IPv6 control
    // disabled.
    void Load(const ENVSInfo& s, bool usable = true) {
        record = s;
        LoadNetworkPage(&page, &record, usable ? 1 : 0);
    }

    // Every control of the page as "id:+" (enabled) or "id:-", then "x" when checked and the
    // text or choice it shows.
    QString State() const {
        QStringList parts;
        for (int id : {P::kDhcp, P::kStatic, P::kAddress, P::kMask, P::kGateway, P::kAutoDns,
                       P::kDns, P::kIPv6, P::kIPv6Auto, P::kIPv6Static, P::kEui, P::kAddress6,
                       P::kPrefix, P::kGateway6, P::kAutoDns6, P::kDns6}) {
            QWidget* w = page.GetDlgItem(id);
            QString part = QString::number(id) +
                           (w->isEnabled() ? QStringLiteral(":+") : QStringLiteral(":-"));
            // Address controls are tried first; a blank one adds nothing after the sign, so
            // "1009:-" means disabled and blank.
            if (auto* ip = dynamic_cast<IPAddressCtrl*>(w)) {
                std::uint32_t v = 0;
                if (!ip->IsBlank()) {
                    ip->GetAddress(v);
                    part += QStringLiteral("%1.%2.%3.%4")
                                .arg(v >> 24)
                                .arg(v >> 16 & 255)
                                .arg(v >> 8 & 255)
                                .arg(v & 255);
                }
            } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                if (b->isChecked()) part += u'x';
            } else if (auto* c = qobject_cast<QComboBox*>(w)) {
                // A combo with no selection prints "()", as in "1020:-()" when IPv6 is
                // unavailable.
                part += c->currentIndex() < 0 ? QStringLiteral("()") : c->currentText();
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                part += e->text();
            }
            parts << part;
        }
        return parts.join(u' ');
    }

    // Select-all, delete, then one key per character, so the edit's input filter sees the text as
    // if typed; an empty text only clears.
    void Type(int id, const QString& text) {
        auto* edit = page.Item<QLineEdit>(id);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // dotted must have four parts; each octet goes into its own field, the same way Type fills an
    // edit.
    void TypeAddress(int id, const QString& dotted) {
        auto* ip = page.Item<IPAddressCtrl>(id);
        const QStringList octets = dotted.split(u'.');
        for (int i = 0; i < 4; ++i) {
            ip->Field(i)->selectAll();
            QTest::keyClick(ip->Field(i), Qt::Key_Delete);
            QTest::keyClicks(ip->Field(i), octets[i]);
        }
    }
    void Choose(int id, int index) {
        auto* combo = page.Item<QComboBox>(id);
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is raised by hand to reach the page's handler.
        emit combo->activated(index);  // as a choice from the list reports it
    }
    bool Click(int id) { return page.ClickButton(id); }
    LRESULT Save() { return page.SendMessage(WM_SAVE_SETTINGS, 0); }

    test::ConfigHome home;
    // Declared before page, so the page is destroyed first.
    TestParent parent;
    CDlgNetwork page;
    ENVSInfo record{};
};

// The rows below read: DHCP/static radios, address, mask, gateway, DNS check, DNS, IPv6 combo,
// IPv6 radios, EUI, address, prefix, gateway, DNS check, DNS.
TEST_F(NetworkPage, LoadShowsTheRecord) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        bool usable;
        const char* state;
    };
    // In "1020:+Enable" the kV6 bit picks Enable; without it the combo shows Disable and every
    // other IPv6 control is disabled.
    const Case cases[] = {
        {"DHCP, automatic DNS; IPv6 automatic with automatic DNS",
         kDhcp | kAutoDns | kV6 | kAutoDns6, true,
         "1005:+x 1007:+ 1009:- 1011:- 1013:- 1017:+x 1015:- 1020:+Enable 1028:+x 1029:+ "
         "1033:+MAC Address 1022:- 1023:- 1037:- 1034:+x 1040:-"},
        // After a device with automatic DNS: the check box follows the record, nothing stays.
        {"DHCP, own DNS; IPv6 automatic, own DNS, random EUI", kDhcp | kV6 | kRandom, true,
         "1005:+x 1007:+ 1009:- 1011:- 1013:- 1017:+ 1015:+8.8.4.4 1020:+Enable 1028:+x 1029:+ "
         "1033:+Random 1022:- 1023:- 1037:- 1034:+ 1040:+2001:4860:4860::8888"},
        {"static; IPv6 static", kV6 | kV6Static, true,
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+ 1029:+x 1033:+MAC Address 1022:+2001:DB8::10 "
         "1023:+64 1037:+FE80::1 1034:- 1040:+2001:4860:4860::8888"},
        {"no IPv6 on the device", kV6 | kV6Static | kRandom, false,
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:-() 1028:- 1029:- 1033:-() 1022:- 1023:- 1037:- 1034:- 1040:-"},
        {"IPv6 off", kDhcp | kAutoDns | kV6Static, true,
         "1005:+x 1007:+ 1009:- 1011:- 1013:- 1017:+x 1015:- 1020:+Disable 1028:- 1029:-x "
         "1033:-MAC Address 1022:- 1023:- 1037:- 1034:- 1040:-"},
    };
    // All cases load into the same page in turn, so each state must come from its own record and
    // not from the one before.
    for (const Case& c : cases) {
        Load(Record(c.flags), c.usable);
        EXPECT_EQ(State(), QString::fromLatin1(c.state)) << c.what;
    }

    // A static IPv6 setting without gateway and DNS shows empty fields, not "::".
    ENVSInfo s = Record(kV6 | kV6Static);
    std::memset(s.ipv6Gateway, 0, 16);
    std::memset(s.ipv6Dns, 0, 16);
    Load(s);
    EXPECT_EQ(page.GetDlgItemText(P::kGateway6), QString());
    EXPECT_EQ(page.GetDlgItemText(P::kDns6), QString());
    // An automatic one with its own DNS of all zero shows "::".
    s.flags = kV6;
    Load(s);
    EXPECT_EQ(page.GetDlgItemText(P::kDns6), QStringLiteral("::"));
}

// Each step acts on the page as it was left by the one before; what a control shows comes from
// the record, never from what was typed before.
TEST_F(NetworkPage, HandlersRefillFromTheRecord) {
    Load(Record(kV6 | kV6Static));
    TypeAddress(P::kAddress, QStringLiteral("10.1.2.3"));
    Type(P::kAddress6, QStringLiteral("2001::99"));
    Type(P::kPrefix, QStringLiteral("48"));

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* state;
    };
    const Step steps[] = {
        {"DHCP", [&] { Click(P::kDhcp); },
         "1005:+x 1007:+ 1009:- 1011:- 1013:- 1017:+x 1015:- 1020:+Enable 1028:+ 1029:+x "
         "1033:+MAC Address 1022:+2001::99 1023:+48 1037:+FE80::1 1034:- "
         "1040:+2001:4860:4860::8888"},
        {"DNS check cleared", [&] { Click(P::kAutoDns); },
         "1005:+x 1007:+ 1009:- 1011:- 1013:- 1017:+ 1015:+8.8.4.4 1020:+Enable 1028:+ 1029:+x "
         "1033:+MAC Address 1022:+2001::99 1023:+48 1037:+FE80::1 1034:- "
         "1040:+2001:4860:4860::8888"},
        {"DNS check set", [&] { Click(P::kAutoDns); },
         "1005:+x 1007:+ 1009:- 1011:- 1013:- 1017:+x 1015:- 1020:+Enable 1028:+ 1029:+x "
         "1033:+MAC Address 1022:+2001::99 1023:+48 1037:+FE80::1 1034:- "
         "1040:+2001:4860:4860::8888"},
        {"static", [&] { Click(P::kStatic); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+ 1029:+x 1033:+MAC Address 1022:+2001::99 1023:+48 "
         "1037:+FE80::1 1034:- 1040:+2001:4860:4860::8888"},
        {"IPv6 automatic", [&] { Click(P::kIPv6Auto); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+x 1029:+ 1033:+MAC Address 1022:- 1023:- 1037:- "
         "1034:+x 1040:-"},
        {"IPv6 DNS check cleared", [&] { Click(P::kAutoDns6); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+x 1029:+ 1033:+MAC Address 1022:- 1023:- 1037:- "
         "1034:+ 1040:+2001:4860:4860::8888"},
        {"IPv6 DNS check set", [&] { Click(P::kAutoDns6); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+x 1029:+ 1033:+MAC Address 1022:- 1023:- 1037:- "
         "1034:+x 1040:-"},
        {"IPv6 static", [&] { Click(P::kIPv6Static); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+ 1029:+x 1033:+MAC Address 1022:+2001:DB8::10 "
         "1023:+64 1037:+FE80::1 1034:- 1040:+2001:4860:4860::8888"},
        {"IPv6 Disable", [&] { Choose(P::kIPv6, 0); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Disable 1028:- 1029:-x 1033:-MAC Address 1022:- 1023:- 1037:- "
         "1034:- 1040:-"},
        {"IPv6 Enable, static", [&] { Choose(P::kIPv6, 1); },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+ 1029:+x 1033:+MAC Address 1022:+2001:DB8::10 "
         "1023:+64 1037:+FE80::1 1034:- 1040:+2001:4860:4860::8888"},
        {"IPv6 Enable, automatic: a fresh choice checks automatic DNS",
         [&] {
             // Automatic with its DNS check cleared, then IPv6 switched off and on; the expected
             // state has automatic DNS checked again.
             Click(P::kIPv6Auto);
             Click(P::kAutoDns6);
             Choose(P::kIPv6, 0);
             Choose(P::kIPv6, 1);
         },
         "1005:+ 1007:+x 1009:+192.168.0.10 1011:+255.255.255.0 1013:+192.168.0.1 1017:- "
         "1015:+8.8.4.4 1020:+Enable 1028:+x 1029:+ 1033:+MAC Address 1022:- 1023:- 1037:- "
         "1034:+x 1040:-"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(State(), QString::fromLatin1(s.state)) << s.what;
    }
}

TEST_F(NetworkPage, SaveChecksInOrderAndStoresOnlyItsBitsAndFields) {
    struct Case {
        const char* what;
        std::uint32_t flags;  // the page's bits of the record loaded
        std::function<void(NetworkPage&)> edit;
        int message;  // 0: stored
        int focus;
        std::function<void(ENVSInfo&)> expect;  // the record after an accepted save
    };
    // Builds an edit that replaces one field's text; text must be a literal, since only the
    // pointer is kept in the returned lambda.
    auto type = [](int id, const char* text) {
        return [id, text](NetworkPage& t) { t.Type(id, QString::fromLatin1(text)); };
    };
    // IPv6 on with static IPv6 settings, the start of most refusal cases.
    const std::uint32_t both = kV6 | kV6Static;
    const Case cases[] = {
        {"multicast address", both, type(P::kAddress6, "ff02::1"), 117, P::kAddress6, nullptr},
        {"loopback gateway", both, type(P::kGateway6, "::1"), 117, P::kGateway6, nullptr},
        {"refused DNS text", both, type(P::kDns6, "1:::2"), 117, P::kDns6, nullptr},
        {"IPv6 before IPv4", both,
         [](NetworkPage& t) {
             // Both fields are wrong and the IPv6 one is reported, so IPv6 is checked before the
             // IPv4 mask.
             t.Type(P::kAddress6, QStringLiteral("12345::1"));
             t.TypeAddress(P::kMask, QStringLiteral("0.0.0.0"));
         },
         117, P::kAddress6, nullptr},
        {"prefix 129", both, type(P::kPrefix, "129"), 117, P::kPrefix, nullptr},
        {"mask 0.0.0.0", both,
         [](NetworkPage& t) { t.TypeAddress(P::kMask, QStringLiteral("0.0.0.0")); }, 118, P::kMask,
         nullptr},
        {"mask 255.255.255.255", both,
         [](NetworkPage& t) { t.TypeAddress(P::kMask, QStringLiteral("255.255.255.255")); }, 118,
         P::kMask, nullptr},
        {"network address", both,
         [](NetworkPage& t) { t.TypeAddress(P::kAddress, QStringLiteral("192.168.1.0")); }, 119,
         P::kAddress, nullptr},
        {"static IPv4 and IPv6, prefix 128, gateway 0.0.0.0, empty and all-zero IPv6 fields",
         both | kAutoDns6,
         [](NetworkPage& t) {
             t.TypeAddress(P::kAddress, QStringLiteral("10.0.0.7"));
             t.TypeAddress(P::kMask, QStringLiteral("255.0.0.0"));
             t.TypeAddress(P::kGateway, QStringLiteral("0.0.0.0"));
             t.TypeAddress(P::kDns, QStringLiteral("10.0.0.1"));
             t.Type(P::kAddress6, QStringLiteral("2001:db8:1::7"));
             t.Type(P::kPrefix, QStringLiteral("128"));
             t.Type(P::kGateway6, QString());
             t.Type(P::kDns6, QStringLiteral("::"));
             t.Choose(P::kEui, 1);
         },
         0, 0,
         [](ENVSInfo& s) {
             s.ipv4Address = Stored(10, 0, 0, 7);
             s.ipv4Subnet = Stored(255, 0, 0, 0);
             s.ipv4Gateway = 0;
             s.ipv4Dns = Stored(10, 0, 0, 1);
             SetIPv6(s.ipv6Address, "20010db8000100000000000000000007");
             s.ipv6Prefix = 128;
             // An emptied gateway and a "::" DNS are both stored as 16 zero bytes.
             std::memset(s.ipv6Gateway, 0, 16);
             std::memset(s.ipv6Dns, 0, 16);
             s.flags |= kRandom;  // bit 10 is not the static setting's to change
         }},
        {"DHCP with automatic DNS keeps the addresses", both,
         [](NetworkPage& t) {
             t.Click(P::kDhcp);
             t.Click(P::kIPv6Auto);
         },
         0, 0,
         [](ENVSInfo& s) {
             // The clicks also check both automatic DNS boxes, as the handler steps show, so those
             // bits are set while the addresses keep their old values.
             s.flags |= kDhcp | kAutoDns | kAutoDns6;
             s.flags &= ~kV6Static;
         }},
        {"DHCP with its own DNS; IPv6 automatic with its own DNS",
         kDhcp | kAutoDns | kV6 | kAutoDns6,
         [](NetworkPage& t) {
             t.Click(P::kAutoDns);
             t.TypeAddress(P::kDns, QStringLiteral("1.1.1.1"));
             t.Click(P::kAutoDns6);
             t.Type(P::kDns6, QStringLiteral("2606:4700::1111"));
         },
         0, 0,
         [](ENVSInfo& s) {
             // Clearing the checks stores the typed DNS servers; the DHCP bit stays set.
             s.flags &= ~(kAutoDns | kAutoDns6);
             s.ipv4Dns = Stored(1, 1, 1, 1);
             SetIPv6(s.ipv6Dns, "26064700000000000000000000001111");
         }},
        {"IPv6 Disable clears bit 4 only; the EUI choice is not stored", both | kRandom,
         [](NetworkPage& t) { t.Choose(P::kIPv6, 0); }, 0, 0, [](ENVSInfo& s) { s.flags &= ~kV6; }},
    };
    for (const Case& c : cases) {
        Load(Record(c.flags));
        // Taken after the load; a refused save must leave record byte-identical to it.
        const ENVSInfo before = record;
        c.edit(*this);
        ScopedMessageBoxAnswers boxes;
        const LRESULT stored = Save();
        if (c.message != 0) {
            EXPECT_EQ(stored, 0) << c.what;
            ASSERT_EQ(boxes.Calls().size(), 1u) << c.what;
            EXPECT_EQ(boxes.Calls()[0].text,
                      Resources::Instance().LoadString(c.message).value_or(QString()))
                << c.what;
            EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, MB_ICONEXCLAMATION);
            // The focus may sit in a child of the target, such as one field of an address control.
            QWidget* focus = QApplication::focusWidget();
            const QWidget* target = page.GetDlgItem(c.focus);
            EXPECT_TRUE(focus == target || (focus != nullptr && target->isAncestorOf(focus)))
                << c.what;
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.what;
        } else {
            EXPECT_EQ(stored, 1) << c.what;
            EXPECT_TRUE(boxes.Calls().empty()) << c.what;
            // An accepted save should change only what c.expect writes into this copy and nothing
            // else in the record.
            ENVSInfo expected = before;
            c.expect(expected);
            EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0)
                << c.what << std::hex << " flags " << record.flags << " expected "
                << expected.flags;
        }
    }
}

// IPv6 unavailable: even with kV6, kRandom and kAutoDns6 set, the save changes no bit or field.
TEST_F(NetworkPage, SaveWithoutIPv6TouchesNoIPv6BitOrField) {
    Load(Record(kDhcp | kAutoDns | kV6 | kRandom | kAutoDns6), false);
    const ENVSInfo before = record;
    ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(Save(), 1);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(NetworkPage, PrefixTakesThreeDigitsOnly) {
    Load(Record(kV6 | kV6Static));
    // Non-digits are dropped and three digits are the limit: "-1a2+34" leaves 1, 2 and 3, so the 4
    // is refused.
    Type(P::kPrefix, QStringLiteral("-1a2+34"));
    EXPECT_EQ(page.GetDlgItemText(P::kPrefix), QStringLiteral("123"));
    auto* prefix = page.Item<QLineEdit>(P::kPrefix);
    for (const char* pasted : {"-5", "6e1", "+7", "99999"}) {
        prefix->clear();
        QApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QTest::keyClick(prefix, Qt::Key_V, Qt::ControlModifier);
        // A paste is either refused as a whole or kept to its first three digits, so "99999" may
        // give "999"; nothing else is allowed.
        EXPECT_TRUE(prefix->text().isEmpty() || prefix->text() == QStringLiteral("999"))
            << pasted << " gave " << prefix->text().toStdString();
    }
}

TEST_F(NetworkPage, WlanSoftAPDisablesThePageAndTheWayBackRestoresIt) {
    // Static IPv6, then automatic IPv6 with its own DNS, since kAutoDns6 is not set.
    for (const std::uint32_t v6 : {kV6 | kV6Static, kV6}) {  // bit 10 clear in both
        Load(Record(v6));
        const QString loaded = State();
        // An edit in a field that is open in this mode: the address, or the DNS when automatic.
        Type((v6 & kV6Static) ? P::kAddress6 : P::kDns6, QStringLiteral("2001::5"));
        const QString typed = State();

        // With the soft-AP topology every control is disabled and the values stay as typed.
        ApplyWLANMode(&page, 1, 2);
        QString allOff = typed;
        allOff.replace(QStringLiteral(":+"), QStringLiteral(":-"));
        EXPECT_EQ(State(), allOff) << "values stay, every control disabled";
        ApplyWLANMode(&page, 1, 1);
        // Back from soft AP, the page refills from the record: the typed "2001::5" is gone and the
        // state equals the one at load.
        EXPECT_EQ(State(), loaded) << "enabled by the radios; IPv6 from the record";

        ApplyWLANMode(&page, 1, 2);
        // WLAN off restores the page the same way, even with the soft-AP topology still given.
        ApplyWLANMode(&page, 0, 2);  // WLAN off: as a non-soft-AP topology
        EXPECT_EQ(State(), loaded);
        ScopedMessageBoxAnswers boxes;
        const ENVSInfo before = record;
        EXPECT_EQ(Save(), 1);
        EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0)
            << "a manual IPv6 DNS stays manual";
    }
    // DHCP with automatic DNS: the address controls stay disabled on the way back.
    Load(Record(kDhcp | kAutoDns | kV6 | kAutoDns6));
    const QString loaded = State();
    ApplyWLANMode(&page, 1, 2);
    ApplyWLANMode(&page, 1, 1);
    EXPECT_EQ(State(), loaded);
}

}  // namespace
}  // namespace mxbeacon
