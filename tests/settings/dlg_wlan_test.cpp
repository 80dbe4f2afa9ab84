// The WLAN page and its Advanced dialog in a test parent that plays the main window, driven
// through their own controls; the record is compared byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <cstring>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/edit_limit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/resources.h"
#include "settings/wlan/dlg_search_ap.h"
#include "settings/wlan/dlg_search_channel.h"
#include "settings/wlan/dlg_wlan.h"
#include "settings/wlan/dlg_wlan_advanced.h"
#include "shared/dlg_login.h"
#include "shared/page_messages.h"
#include "tests/app/app_fixture.h"

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace mxbeacon {
namespace {

using namespace platform;
using P = CDlgWLAN;
using A = CDlgWLANAdvanced;

// The WLAN word from its fields; topology, 802.1X code, channel, phy mode.
constexpr std::uint32_t Word(std::uint32_t topology, std::uint32_t eap, std::uint32_t channel,
                             std::uint32_t phy = 0) {
    // Each field sits at a fixed shift: topology from bit 0, the 802.1X code from bit 3, the
    // channel from bit 10 and the phy mode from bit 18. For example Word(2, 2, 13) is 2 | 16 |
    // 13312 = 0x3412. Elsewhere the tests mask the topology with 7, the channel with 0xFF and the
    // phy with 0xF, so foreign bits 7 and 9 fall in the gap below the channel and bit 25 above the
    // phy.
    return topology | eap << 3 | channel << 10 | phy << 18;
}
// Bits of the WLAN word no control of the page owns.
constexpr std::uint32_t kForeignWlanBits = 1u << 7 | 1u << 9 | 1u << 25;
// The tests treat flag bit 0 as the WLAN switch: Record sets it for on, and switching WLAN off is
// expected to clear this bit alone.
constexpr std::uint32_t kFlagOn = 1u << 0;
// Set in every record and touched by no control, and outside bits 7-9 used by the Advanced dialog,
// so each byte-for-byte comparison also proves the page leaves them as they were.
constexpr std::uint32_t kForeignFlags = 1u << 2 | 1u << 11 | 1u << 30;

// A missing id yields an empty QString instead of failing, so expectations built from it compare
// against whatever the resources hold.
QString String(int id) {
    return Resources::Instance().LoadString(id).value_or(QString());
}

// The texts of all boxes raised while the answers object lived, in order; comparing the whole list
// makes an extra box fail as surely as a wrong one.
std::vector<QString> Texts(const ScopedMessageBoxAnswers& answers) {
    std::vector<QString> texts;
    for (const MessageBoxCall& call : answers.Calls()) texts.push_back(call.text);
    return texts;
}

// Every string field gets known text, so loads and saves have known bytes to compare; the zero
// initialization keeps the tail of each field after its text at zero.
ENVSInfo Record(bool on, std::uint32_t word) {
    ENVSInfo s{};
    std::strcpy(s.device, "VX-200");
    std::strcpy(s.comment, "bench");
    std::strcpy(s.ssid, "vexor-lab");
    std::strcpy(s.wlanKey, "correct horse");
    std::strcpy(s.eapId, "eap-user");
    std::strcpy(s.eapPassword, "eap-secret");
    s.ipv4Address = 0x0A00A8C0;
    // The foreign bits go into both words so that every later memcmp of the record also shows they
    // survived.
    s.flags = (on ? kFlagOn : 0) | kForeignFlags;
    s.wlan = word | kForeignWlanBits;
    return s;
}

// Plays the main window: records what the page sends, answers WM_ENSURE_CONNECTION.
class TestParent : public Window<QWidget> {
  public:
    // One entry per message received, in arrival order; Load clears it, so after a load it holds
    // only what that load sent.
    QStringList sent;
    // The answer to WM_ENSURE_CONNECTION; the Search test sets 0 and -1 to play a missing
    // connection.
    LRESULT connection = 1;

  protected:
    // Only the three messages the page sends its parent are intercepted; each is answered with a
    // fixed 1 except the connection check, and anything else goes to the base window procedure.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_WLAN_MODE) {
            // Recorded as "mode wParam lParam"; in the expectations the first number follows the
            // switch and the second the topology, so "mode 1 2" is WLAN on in soft AP.
            sent << QStringLiteral("mode %1 %2").arg(wParam).arg(lParam);
            return 1;
        }
        if (msg == WM_ENSURE_CONNECTION) {
            sent << QStringLiteral("ensure");
            return connection;
        }
        if (msg == WM_DISCONNECT) {
            sent << QStringLiteral("disconnect %1").arg(wParam);
            return 1;
        }
        return Window<QWidget>::WindowProc(msg, wParam, lParam);
    }
};

class WLANPage : public ::testing::Test {
  public:
    // The page is created inside the test parent before it is shown; waiting for an active window
    // matters because several tests assert which widget holds keyboard focus.
    WLANPage() {
        parent.resize(700, 500);
        page.Create(&parent);
        parent.show();
        parent.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&parent));
    }

    // The record is copied into the fixture and the page gets its address, so whatever the page
    // writes back lands in record, which the tests compare with snapshots taken right after the
    // load. The bool becomes the 0 or 1 the load takes for a usable LAN.
    void Load(const ENVSInfo& s, bool lanUsable = true) {
        record = s;
        parent.sent.clear();
        LoadWLANPage(&page, &record, lanUsable ? 1 : 0);
    }

    // Every control as "id:+" (enabled) or "id:-", then "x" when checked, or the combo's
    // choice ("()" for none).
    QString State() const {
        // Edits contribute only their enabled mark, and a checkable button adds "x" only when
        // checked, so the string pins enabling and choices but not edit texts.
        QStringList parts;
        for (int id : {P::kWLAN, P::kInfrastructure, P::kSoftAP, P::kChannel, P::kSSID, P::kSearch,
                       P::kInternalAntenna, P::kExternalAntenna, P::kAdvanced, P::kKey, P::kHideKey,
                       P::k8021X, P::kIDPassword}) {
            QWidget* w = page.GetDlgItem(id);
            QString part = QString::number(id) +
                           (w->isEnabled() ? QStringLiteral(":+") : QStringLiteral(":-"));
            // A combo with no current item, as after loading a channel or 802.1X code that has no
            // entry, shows as "()".
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                part += c->currentIndex() < 0 ? QStringLiteral("()") : c->currentText();
            } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                if (b->isCheckable() && b->isChecked()) part += u'x';
            }
            parts << part;
        }
        return parts.join(u' ');
    }

    // As typed or pasted: the edit's own limit applies.
    void Type(int id, const QString& text) {
        auto* edit = page.Item<QLineEdit>(id);
        // Clearing first makes the inserted text replace the whole content rather than join what
        // the load put there.
        edit->clear();
        edit->insert(text);
    }
    void Choose(int id, int index) {
        auto* combo = page.Item<QComboBox>(id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);  // as a choice from the list reports it
    }
    // The page answers WM_SAVE_SETTINGS with 1 when it stored the record and 0 when a check
    // refused it, as the save tests expect.
    LRESULT Save() { return page.SendMessage(WM_SAVE_SETTINGS, 0); }
    QLineEdit* Key() const { return page.Item<QLineEdit>(P::kKey); }

    // Members are built in declaration order and destroyed in reverse: home exists before parent
    // and page and outlives both, and page is destroyed before the parent it was created in.
    test::ConfigHome home;
    TestParent parent;
    CDlgWLAN page;
    ENVSInfo record{};
};

// Rows: switch, the topology radios, channel, SSID, Search, antenna radios, Advanced, key,
// Hide Characters, 802.1X, ID/Password.
TEST_F(WLANPage, LoadShowsTheRecord) {
    struct Case {
        const char* what;
        bool on;
        std::uint32_t word;
        bool lanUsable;
        const char* state;
        const char* mode;  // WM_WLAN_MODE sent at the end of the load
    };
    // Ids follow the order State lists them, so 1030 is the switch, 1035 the channel combo and
    // 1049 ID/Password. Channel 0 shows as Automatic, and the 802.1X combo maps code 0 to Disable,
    // 2 to EAP TTLS and 3 to PEAP; code 1 and channel 14 have no entry. The channel combo is
    // enabled only in soft AP with WLAN on, and ID/Password only with WLAN on and EAP TTLS or PEAP
    // chosen.
    const Case cases[] = {
        {"on, infrastructure, channel 0, 802.1X off", true, Word(1, 0, 0), true,
         "1030:+Enable 1031:+x 1032:+ 1035:-Automatic 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ "
         "1046:+x 1047:+Disable 1049:-",
         "mode 1 1"},
        {"on, soft AP, channel 13, EAP TTLS", true, Word(2, 2, 13), true,
         "1030:+Enable 1031:+ 1032:+x 1035:+13 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ "
         "1046:+x 1047:+EAP TTLS 1049:+",
         "mode 1 2"},
        {"off, soft AP, PEAP: everything but the switch disabled", false, Word(2, 3, 6), true,
         "1030:+Disable 1031:- 1032:-x 1035:-6 1038:- 1006:- 1041:- 1043:- 1045:- 1019:- 1046:-x "
         "1047:-PEAP 1049:-",
         "mode 0 2"},
        {"on without a usable LAN: the switch cannot turn WLAN off", true, Word(1, 0, 1), false,
         "1030:-Enable 1031:+x 1032:+ 1035:-1 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+Disable 1049:-",
         "mode 1 1"},
        {"off without a usable LAN: the switch stays usable", false, Word(1, 0, 1), false,
         "1030:+Disable 1031:-x 1032:- 1035:-1 1038:- 1006:- 1041:- 1043:- 1045:- 1019:- 1046:-x "
         "1047:-Disable 1049:-",
         "mode 0 1"},
        {"topology 0, channel 14, 802.1X code 1: no radio, no channel, combo kept", true,
         Word(0, 1, 14), true,
         "1030:+Enable 1031:+ 1032:+ 1035:-() 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+() 1049:-",
         "mode 1 0"},
    };
    // Whatever the switch and topology, each load must send exactly one mode message and show the
    // SSID and key as stored.
    for (const Case& c : cases) {
        Load(Record(c.on, c.word), c.lanUsable);
        EXPECT_EQ(State(), QString::fromLatin1(c.state)) << c.what;
        EXPECT_EQ(parent.sent, QStringList{QString::fromLatin1(c.mode)}) << c.what;
        EXPECT_EQ(page.GetDlgItemText(P::kSSID), QStringLiteral("vexor-lab")) << c.what;
        EXPECT_EQ(Key()->text(), QStringLiteral("correct horse")) << c.what;
    }
    // The Search caption follows the topology.
    Load(Record(true, Word(2, 0, 0)));
    // Soft AP gives Search string 123 and infrastructure string 124; the two loads in a row also
    // check that the caption changes back.
    EXPECT_EQ(page.GetDlgItemText(P::kSearch), String(123));
    Load(Record(true, Word(1, 0, 0)));
    EXPECT_EQ(page.GetDlgItemText(P::kSearch), String(124));
}

TEST_F(WLANPage, LoadConvertsTheTextsAndRestoresTheMask) {
    ENVSInfo s = Record(true, Word(1, 0, 0));
    // A full 32-byte SSID field without terminator and a Korean key.
    std::memset(s.ssid, 'a', sizeof s.ssid);
    // Seven Hangul syllables at three UTF-8 bytes each, so 21 bytes of the key field; the memset
    // before the copy leaves the rest zero.
    const QByteArray key = QStringLiteral("무선랜비밀번호").toUtf8();
    std::memset(s.wlanKey, 0, sizeof s.wlanKey);
    std::memcpy(s.wlanKey, key.constData(), static_cast<std::size_t>(key.size()));
    // Read from the freshly created page, before any load, as the reference character each load
    // must restore.
    const QChar mask = GetPasswordChar(Key());
    ASSERT_FALSE(mask.isNull());
    // A device shown before left the key readable.
    Load(Record(true, Word(1, 0, 0)));
    // Unchecking Hide Characters clears the mask; the next load must check the box again and
    // reinstate the same character rather than keep the key readable.
    page.ClickButton(P::kHideKey);
    EXPECT_TRUE(GetPasswordChar(Key()).isNull());
    Load(s);
    EXPECT_EQ(page.GetDlgItemText(P::kSSID), QString(32, u'a'))
        << "the edit's limit of 31 stops only what the user types";
    EXPECT_EQ(GetEditLimit(page.Item<QLineEdit>(P::kSSID)), 31);
    EXPECT_EQ(Key()->text(), QStringLiteral("무선랜비밀번호"));
    EXPECT_EQ(GetPasswordChar(Key()), mask);
    EXPECT_TRUE(page.IsDlgButtonChecked(P::kHideKey));
    // The key edit limits typing to 63 characters.
    EXPECT_EQ(GetEditLimit(Key()), 63);
}

// A full 32-byte SSID and a key of 64 hexadecimal digits are valid on the device: shown whole,
// and stored back as they are while the user leaves them alone. Text the user changed is
// checked as typed text, and the edits' limits stop typing at 31 and 63 characters.
TEST_F(WLANPage, FullTextsGoBackWholeUntilTheUserChangesThem) {
    const QString ssid32 = QStringLiteral("무선공유기와이파이망ab");  // 12 characters, 32 bytes
    const QString hex64 =
        QStringLiteral("00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210");
    ENVSInfo full = Record(true, Word(1, 0, 0));
    // Each copy takes exactly the field's size, so both fields end without a terminator.
    std::memcpy(full.ssid, ssid32.toUtf8().constData(), sizeof full.ssid);
    std::memcpy(full.wlanKey, hex64.toLatin1().constData(), sizeof full.wlanKey);
    // Puts focus in the edit and the cursor after its last character, then sends real key presses,
    // so the limit and editing act as they do for a user.
    auto keys = [](QLineEdit* edit, std::initializer_list<int> presses) {
        edit->setFocus();
        edit->end(false);
        for (int key : presses) QTest::keyClick(edit, static_cast<Qt::Key>(key));
    };
    struct Case {
        const char* what;
        std::function<void()> edit;
        int message;        // 0: stored
        QString ssid, key;  // what the record holds afterwards
    };
    // Message 121 is the SSID refusal, also raised in the save test for a 33-byte SSID.
    const Case cases[] = {
        {"untouched", [] {}, 0, ssid32, hex64},
        {"a digit typed at the end of the key: the limit refuses it",
         [&] { keys(Key(), {Qt::Key_F}); }, 0, ssid32, hex64},
        {"the key typed again as it was",
         [&] {
             Key()->clear();
             Key()->insert(hex64);
         },
         0, ssid32, hex64},
        {"the last SSID character changed: 32 bytes of typed text",
         [&] {
             // Backspace drops the final 'b' and 'c' takes its place, so the text is still 32
             // bytes but now counts as typed and is refused, while the 31-byte case below is
             // stored.
             keys(page.Item<QLineEdit>(P::kSSID), {Qt::Key_Backspace, Qt::Key_C});
         },
         121,
         {},
         {}},
        {"the last SSID character removed: 31 bytes",
         [&] { keys(page.Item<QLineEdit>(P::kSSID), {Qt::Key_Backspace}); }, 0, ssid32.chopped(1),
         hex64},
        {"the key's last digit removed: 63 characters", [&] { keys(Key(), {Qt::Key_Backspace}); },
         0, ssid32, hex64.chopped(1)},
    };
    for (const Case& c : cases) {
        Load(full);
        ASSERT_EQ(page.GetDlgItemText(P::kSSID), ssid32);
        ASSERT_EQ(Key()->text(), hex64);
        // Taken after the load, so a refusal can be checked to leave every byte as the load left
        // it.
        const ENVSInfo before = record;
        c.edit();
        // Made after the edit, so it captures only boxes raised by the save.
        ScopedMessageBoxAnswers boxes;
        const LRESULT stored = Save();
        if (c.message != 0) {
            EXPECT_EQ(stored, 0) << c.what;
            EXPECT_EQ(Texts(boxes), std::vector<QString>{String(c.message)}) << c.what;
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.what;
            continue;
        }
        EXPECT_EQ(stored, 1) << c.what;
        EXPECT_TRUE(boxes.Calls().empty()) << c.what;
        // Expected fields are the text's UTF-8 bytes padded with zeros to full width, so any stray
        // byte after the text fails; comparing hex gives a readable diff.
        QByteArray ssid(32, '\0'), key(64, '\0');
        ssid.replace(0, c.ssid.toUtf8().size(), c.ssid.toUtf8());
        key.replace(0, c.key.toUtf8().size(), c.key.toUtf8());
        EXPECT_EQ(QByteArray(record.ssid, 32).toHex(), ssid.toHex()) << c.what;
        EXPECT_EQ(QByteArray(record.wlanKey, 64).toHex(), key.toHex()) << c.what;
    }
}

TEST_F(WLANPage, HandlersAndTheModesTheyAnnounce) {
    // The steps run in order on one page, each starting from the state the previous one left; only
    // sent is cleared between them. Channel 4 comes from the load.
    Load(Record(true, Word(1, 0, 4)));
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* state;
        const char* sent;  // messages to the main window, "|" between them
    };
    // Changing the 802.1X method sends no mode message while each switch or topology change sends
    // one; turning WLAN off and on again keeps the chosen channel and method.
    const Step steps[] = {
        {"soft AP", [&] { page.ClickButton(P::kSoftAP); },
         "1030:+Enable 1031:+ 1032:+x 1035:+4 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+Disable 1049:-",
         "mode 1 2"},
        {"PEAP", [&] { Choose(P::k8021X, 2); },
         "1030:+Enable 1031:+ 1032:+x 1035:+4 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+PEAP 1049:+",
         ""},
        {"WLAN off", [&] { Choose(P::kWLAN, 0); },
         "1030:+Disable 1031:- 1032:-x 1035:-4 1038:- 1006:- 1041:- 1043:- 1045:- 1019:- 1046:-x "
         "1047:-PEAP 1049:-",
         "mode 0 2"},
        {"WLAN on again: the channel and ID/Password come back", [&] { Choose(P::kWLAN, 1); },
         "1030:+Enable 1031:+ 1032:+x 1035:+4 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+PEAP 1049:+",
         "mode 1 2"},
        {"infrastructure", [&] { page.ClickButton(P::kInfrastructure); },
         "1030:+Enable 1031:+x 1032:+ 1035:-4 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+PEAP 1049:+",
         "mode 1 1"},
        {"802.1X off", [&] { Choose(P::k8021X, 0); },
         "1030:+Enable 1031:+x 1032:+ 1035:-4 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+Disable 1049:-",
         ""},
        {"EAP TTLS", [&] { Choose(P::k8021X, 1); },
         "1030:+Enable 1031:+x 1032:+ 1035:-4 1038:+ 1006:+ 1041:- 1043:- 1045:+ 1019:+ 1046:+x "
         "1047:+EAP TTLS 1049:+",
         ""},
    };
    for (const Step& s : steps) {
        parent.sent.clear();
        s.act();
        EXPECT_EQ(State(), QString::fromLatin1(s.state)) << s.what;
        EXPECT_EQ(parent.sent.join(u'|'), QString::fromLatin1(s.sent)) << s.what;
    }
    // The last topology step chose infrastructure, so Search shows string 124.
    EXPECT_EQ(page.GetDlgItemText(P::kSearch), String(124));

    // Hide Characters: the key readable, focused; masked again with the character it had.
    const QChar mask = GetPasswordChar(Key());
    page.ClickButton(P::kHideKey);
    EXPECT_TRUE(GetPasswordChar(Key()).isNull());
    EXPECT_EQ(QApplication::focusWidget(), Key());
    page.ClickButton(P::kHideKey);
    EXPECT_EQ(GetPasswordChar(Key()), mask);
}

TEST_F(WLANPage, IDPasswordFillsThe32ByteFields) {
    // 802.1X code 2 is EAP TTLS, which enables ID/Password so the click opens the login dialog.
    Load(Record(true, Word(1, 2, 0)));
    const ENVSInfo before = record;
    struct Case {
        const char* what;
        QString id, password;
        bool ok;
        const char* storedId;  // hex of the 32-byte field
        const char* storedPassword;
    };
    const QString full32 = QString(32, u'p');
    // Three Hangul syllables make a 9-byte ID, and 32 'p' exactly fill the password field; a null
    // storedPassword stands for full32's bytes, and the cancel case's nulls are never read.
    const Case cases[] = {
        {"cancelled: nothing changes", QStringLiteral("x"), QStringLiteral("y"), false, nullptr,
         nullptr},
        {"short texts: the rest of the field zeroed", QStringLiteral("user"), QStringLiteral("pw"),
         true, "75736572", "7077"},
        {"32 bytes fill the field without terminator", QStringLiteral("사용자"), full32, true,
         "ec82acec9aa9ec9e90", nullptr},
    };
    for (const Case& c : cases) {
        // The script runs the handler when a dialog with the login template opens; Pending counts
        // handlers not yet run, so 0 afterwards proves the dialog appeared.
        ScopedModalScript script(5000);
        QString shownId, shownPassword;
        script.When(CDlgLogin::kTemplate, [&](Dialog& d) {
            shownId = d.Item<QLineEdit>(CDlgLogin::kID)->text();
            shownPassword = d.Item<QLineEdit>(CDlgLogin::kPassword)->text();
            // The handler reads what the dialog was seeded with before replacing both texts and
            // ending it, so one pass checks both directions.
            d.Item<QLineEdit>(CDlgLogin::kID)->setText(c.id);
            d.Item<QLineEdit>(CDlgLogin::kPassword)->setText(c.password);
            d.ClickButton(c.ok ? IDOK : IDCANCEL);
        });
        // Taken per case because accepted cases change the EAP fields; before stays the snapshot
        // of the load.
        const ENVSInfo previous = record;
        page.ClickButton(P::kIDPassword);
        EXPECT_EQ(script.Pending(), 0u) << c.what;
        if (!c.ok) {
            // Only the cancelled case checks the seeded texts, which are still the record's
            // originals because it runs first.
            EXPECT_EQ(shownId, QStringLiteral("eap-user"));
            EXPECT_EQ(shownPassword, QStringLiteral("eap-secret"));
            EXPECT_EQ(std::memcmp(&record, &previous, sizeof record), 0) << c.what;
            continue;
        }
        QByteArray id(32, '\0');
        const QByteArray storedId = QByteArray::fromHex(c.storedId);
        id.replace(0, storedId.size(), storedId);
        EXPECT_EQ(QByteArray(record.eapId, 32).toHex(), id.toHex()) << c.what;
        QByteArray password(32, '\0');
        const QByteArray storedPassword =
            c.storedPassword ? QByteArray::fromHex(c.storedPassword) : full32.toUtf8();
        password.replace(0, storedPassword.size(), storedPassword);
        EXPECT_EQ(QByteArray(record.eapPassword, 32).toHex(), password.toHex()) << c.what;
        // Nothing else of the record.
        ENVSInfo rest = record;
        std::memcpy(rest.eapId, before.eapId, 32);
        std::memcpy(rest.eapPassword, before.eapPassword, 32);
        EXPECT_EQ(std::memcmp(&rest, &before, sizeof rest), 0) << c.what;
    }
}

TEST_F(WLANPage, SaveChecksEverythingBeforeItStores) {
    const QString korean11 = QStringLiteral("가나다라마바사아자차카");  // 33 bytes
    const QString korean22 = korean11 + korean11;                       // 66 bytes
    struct Case {
        const char* what;
        bool on;
        std::uint32_t word;
        std::function<void(WLANPage&)> edit;
        int message;  // 0: stored
        int focus;
        std::function<void(ENVSInfo&)> expect;
    };
    auto text = [](char* field, std::size_t n, const QString& t) {
        std::memset(field, 0, n);
        const QByteArray b = t.toUtf8();
        std::memcpy(field, b.constData(), static_cast<std::size_t>(b.size()));
    };
    // The key length check bites only with WLAN on in soft AP: 7 characters is refused with 120
    // while 0 and 8 pass, and 5 in infrastructure or 3 with WLAN off are stored. Lengths count
    // UTF-8 bytes: 31 and 63 ASCII characters pass, a 33-byte SSID is refused with 121 and a
    // 66-byte key with 122.
    const Case cases[] = {
        {"soft AP on, key of 7", true, Word(2, 0, 6),
         [](WLANPage& t) { t.Type(P::kKey, QStringLiteral("1234567")); }, 120, P::kKey, nullptr},
        {"soft AP on, key of 0: an open access point", true, Word(2, 0, 6),
         [](WLANPage& t) { t.Type(P::kKey, QString()); }, 0, 0,
         [](ENVSInfo& s) { std::memset(s.wlanKey, 0, sizeof s.wlanKey); }},
        {"soft AP on, key of 8", true, Word(2, 0, 6),
         [](WLANPage& t) { t.Type(P::kKey, QStringLiteral("12345678")); }, 0, 0,
         [&](ENVSInfo& s) { text(s.wlanKey, 64, QStringLiteral("12345678")); }},
        {"infrastructure, key of 5", true, Word(1, 0, 0),
         [](WLANPage& t) { t.Type(P::kKey, QStringLiteral("12345")); }, 0, 0,
         [&](ENVSInfo& s) { text(s.wlanKey, 64, QStringLiteral("12345")); }},
        {"WLAN off, soft AP, key of 3", false, Word(2, 0, 6),
         [](WLANPage& t) { t.Type(P::kKey, QStringLiteral("123")); }, 0, 0,
         [&](ENVSInfo& s) { text(s.wlanKey, 64, QStringLiteral("123")); }},
        {"SSID of 31 ASCII", true, Word(1, 0, 0),
         [](WLANPage& t) { t.Type(P::kSSID, QString(31, u's')); }, 0, 0,
         [&](ENVSInfo& s) { text(s.ssid, 32, QString(31, u's')); }},
        {"SSID of 11 Korean characters (33 bytes)", true, Word(1, 0, 0),
         [&](WLANPage& t) { t.Type(P::kSSID, korean11); }, 121, P::kSSID, nullptr},
        {"key of 63 ASCII", true, Word(1, 0, 0),
         [](WLANPage& t) { t.Type(P::kKey, QString(63, u'k')); }, 0, 0,
         [&](ENVSInfo& s) { text(s.wlanKey, 64, QString(63, u'k')); }},
        {"key of 22 Korean characters (66 bytes)", true, Word(1, 0, 0),
         [&](WLANPage& t) { t.Type(P::kKey, korean22); }, 122, P::kKey, nullptr},
        {"a long key refused after a good SSID was typed: the SSID is not stored either", true,
         Word(1, 0, 0),
         [&](WLANPage& t) {
             // The SSID is valid and typed first; the unchanged record then shows the save writes
             // nothing until every check has passed.
             t.Type(P::kSSID, QStringLiteral("other"));
             t.Type(P::kKey, korean22);
         },
         122, P::kKey, nullptr},
        {"channel 13 and PEAP", true, Word(2, 0, 6),
         [](WLANPage& t) {
             // Index 13 is channel 13 and index 2 is PEAP, code 3. The expectation clears bits
             // 10-17 for the channel but only ORs the code in, since the record's was 0: 2 | 6<<10
             // becomes 2 | 3<<3 | 13<<10, foreign bits kept.
             t.Choose(P::kChannel, 13);
             t.Choose(P::k8021X, 2);
         },
         0, 0, [](ENVSInfo& s) { s.wlan = (s.wlan & ~(0xFFu << 10)) | 13u << 10 | 3u << 3; }},
        {"EAP TTLS and infrastructure from soft AP", true, Word(2, 0, 6),
         [](WLANPage& t) {
             // The expectation clears bits 0-2 and sets 1 for infrastructure; index 1 gives code
             // 2, ORed at bit 3 over the record's 0.
             t.page.ClickButton(P::kInfrastructure);
             t.Choose(P::k8021X, 1);
         },
         0, 0, [](ENVSInfo& s) { s.wlan = (s.wlan & ~7u) | 1u | 2u << 3; }},
        {"WLAN switched off", true, Word(1, 0, 0), [](WLANPage& t) { t.Choose(P::kWLAN, 0); }, 0, 0,
         [](ENVSInfo& s) { s.flags &= ~kFlagOn; }},
        {"unshowable values stay: channel 14, 802.1X code 5, topology 0, phy 9", true,
         Word(0, 5, 14, 9), [](WLANPage&) {}, 0, 0, [](ENVSInfo&) {}},
    };
    // Each case loads a fresh record, so cases do not affect each other; the last edits nothing
    // and expects no change, so values without a control entry survive a save.
    for (const Case& c : cases) {
        Load(Record(c.on, c.word));
        const ENVSInfo before = record;
        c.edit(*this);
        ScopedMessageBoxAnswers boxes;
        const LRESULT stored = Save();
        if (c.message != 0) {
            EXPECT_EQ(stored, 0) << c.what;
            EXPECT_EQ(Texts(boxes), std::vector<QString>{String(c.message)}) << c.what;
            // Guards the index below, since the text comparison above only expects and goes on
            // after a failure.
            ASSERT_FALSE(boxes.Calls().empty());
            // MB_ICONMASK isolates the icon bits of the box's flags.
            EXPECT_EQ(boxes.Calls()[0].flags & MB_ICONMASK, MB_ICONEXCLAMATION) << c.what;
            // Focus must rest on the control the message names, so the user can correct it.
            EXPECT_EQ(QApplication::focusWidget(), page.GetDlgItem(c.focus)) << c.what;
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << c.what;
        } else {
            EXPECT_EQ(stored, 1) << c.what;
            EXPECT_TRUE(boxes.Calls().empty()) << c.what;
            // The load snapshot with only the case's own change applied; the hex dump of both
            // words helps locate a wrong bit.
            ENVSInfo expected = before;
            c.expect(expected);
            EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0)
                << c.what << std::hex << " wlan " << record.wlan << " expected " << expected.wlan
                << " flags " << record.flags << " expected " << expected.flags;
        }
    }
}

// The Advanced dialog as the page runs it.
TEST_F(WLANPage, AdvancedOffersTheOptionsOfTheMode) {
    struct Case {
        const char* what;
        std::uint32_t topology;
        std::uint32_t phy;
        int click;                // a phy radio clicked in the dialog, 0 for none
        const char* enabled;      // preamble, slot, CTS, background scan
        std::uint32_t options;    // flag bits 7-9 at the start
        bool toggleAll;           // every enabled box clicked before OK
        std::uint32_t storedPhy;  // after OK
        std::uint32_t storedOptions;
    };
    // Flag bits 7-9. The cases show bit 7 is the short preamble, bit 8 the short slot and bit 9
    // CTS protection: toggling preamble and CTS from 0 stores bits 7 and 9 (0x280), and toggling
    // only the preamble from kAll leaves bits 8 and 9.
    constexpr std::uint32_t kAll = 7u << 7;
    // Phy codes 0-3 match radios kPhyAuto to kPhyAuto+3, 3 being b/g; phy 9 has no radio and is
    // stored back as 9. Short slot is offered only in infrastructure, boxes a mode does not offer
    // keep and store their bits, and Background Scan is disabled and unchecked in every case.
    const Case cases[] = {
        {"infrastructure, b/g: all three", 1, 3, 0, "+++-", 0, true, 3, kAll},
        {"soft AP, b/g: no short slot", 2, 3, 0, "+-+-", 0, true, 3, 1u << 7 | 1u << 9},
        {"neither topology, b/g: no short slot", 0, 3, 0, "+-+-", 0, false, 3, 0},
        {"802.11b: preamble only", 1, 2, 0, "+---", kAll, true, 2, 1u << 8 | 1u << 9},
        {"802.11: none, the checks kept and stored", 1, 1, 0, "----", kAll, true, 1, kAll},
        {"auto: none", 2, 0, 0, "----", 1u << 8, false, 0, 1u << 8},
        {"auto, then b/g clicked", 1, 0, A::kPhy80211bg, "+++-", 0, false, 3, 0},
        {"b/g, then 802.11 clicked", 1, 3, A::kPhyAuto + 1, "----", 0, false, 1, 0},
        {"phy 9: no radio, none enabled, the mode kept", 1, 9, 0, "----", kAll, false, 9, kAll},
    };
    for (const Case& c : cases) {
        ENVSInfo s = Record(true, Word(c.topology, 0, 0, c.phy));
        // ORed in after Record, beside the foreign flags, which lie outside bits 7-9.
        s.flags |= c.options;
        Load(s);
        const ENVSInfo before = record;
        ScopedModalScript script(5000);
        QString enabled;
        bool backgroundChecked = true;
        // These defaults let a handler that never runs fail the checks: backgroundChecked starts
        // true.
        int checkedRadio = -1;
        script.When(A::kTemplate, [&](Dialog& d) {
            // A clicked phy radio comes first, so the enabled pattern read next reflects the
            // clicked mode rather than the loaded one.
            if (c.click != 0) d.ClickButton(c.click);
            checkedRadio = d.GetCheckedRadioButton(A::kPhyAuto, A::kPhy80211bg);
            for (int id : {A::kShortPreamble, A::kShortSlot, A::kCTSProtection, A::kBackgroundScan})
                enabled += d.GetDlgItem(id)->isEnabled() ? u'+' : u'-';
            backgroundChecked = d.IsDlgButtonChecked(A::kBackgroundScan);
            if (c.toggleAll) {
                // Only enabled boxes are clicked, so the toggle flips exactly the options the mode
                // offers.
                for (int id : {A::kShortPreamble, A::kShortSlot, A::kCTSProtection})
                    if (d.GetDlgItem(id)->isEnabled()) d.ClickButton(id);
            }
            d.ClickButton(IDOK);
        });
        page.ClickButton(P::kAdvanced);
        EXPECT_EQ(enabled, QString::fromLatin1(c.enabled)) << c.what;
        EXPECT_FALSE(backgroundChecked) << c.what;
        // After a click, or for a phy above 3, no radio stands for the loaded mode, so the check
        // is skipped.
        if (c.click == 0 && c.phy <= 3) {
            EXPECT_EQ(checkedRadio, A::kPhyAuto + static_cast<int>(c.phy)) << c.what;
        }
        ENVSInfo expected = before;
        // Expected keeps every byte except the phy field, bits 18-21, and the option bits 7-9; for
        // soft AP b/g the phy stays 3 and the option bits become 0x280.
        expected.wlan = (expected.wlan & ~(0xFu << 18)) | c.storedPhy << 18;
        expected.flags = (expected.flags & ~kAll) | c.storedOptions;
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0)
            << c.what << std::hex << " wlan " << record.wlan << " flags " << record.flags;
    }

    // Cancel stores nothing; Enter does not end the dialog, Escape cancels it.
    Load(Record(true, Word(1, 0, 0, 3)));
    const ENVSInfo before = record;
    ScopedModalScript script(5000);
    bool stillOpen = false;
    script.When(A::kTemplate, [&](Dialog& d) {
        // Picking Auto changes the dialog's radio, so the unchanged record afterwards shows Escape
        // discards the choice.
        d.ClickButton(A::kPhyAuto);
        QTest::keyClick(d.GetDlgItem(A::kPhyAuto), Qt::Key_Return);
        // Read between the two keys, it shows Return left the dialog running.
        stillOpen = d.isVisible();
        QTest::keyClick(d.GetDlgItem(A::kPhyAuto), Qt::Key_Escape);
    });
    page.ClickButton(P::kAdvanced);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

TEST_F(WLANPage, SearchWithoutAConnectionRunsNothing) {
    Load(Record(true, Word(1, 0, 0)));
    // Both 0 and -1 count as no connection.
    for (LRESULT answer : {LRESULT{0}, LRESULT{-1}}) {
        parent.connection = answer;
        parent.sent.clear();
        ScopedModalScript script(2000);
        // Should the search dialog open anyway, the handler cancels it so the case cannot hang in
        // a modal loop; Pending staying 1 shows it never ran.
        script.When(CDlgSearchAP::kTemplate, [](Dialog& d) { d.EndDialog(IDCANCEL); });
        page.ClickButton(P::kSearch);
        // The page asks for a connection and sends nothing else.
        EXPECT_EQ(parent.sent, QStringList{QStringLiteral("ensure")});
        EXPECT_EQ(script.Pending(), 1u) << "no search dialog opened";
    }
}

}  // namespace
}  // namespace mxbeacon
