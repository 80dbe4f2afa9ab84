// The serial gateways' General page logic without a window: the port texts, the description
// field, the fixed tree and what its save stores (the SSH digest judged by Python's hashlib).
#include <gtest/gtest.h>

#include <cstring>

#include "settings/gateway/gateway_settings.h"
#include "settings/gateway/gateway_tree.h"
#include "settings/gateway/port_texts.h"
#include "settings/proptree/prop_tree_item_combo.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "tests/support/python_pbkdf2.h"

namespace mxbeacon {
namespace {

constexpr std::uint8_t kMcuId[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Sets only baud, line format and flow. Parity is packed from bit 5, the data-bit code into bits
// 2–4 and the stop code into bits 0–1; for example parity 1, data 2, stop 1 gives 32 | 8 | 1 =
// 0x29. Flow is shifted to bit 5.
TTYPortRecord Port(std::uint32_t baud, int parity, int data, int stop, int flow) {
    TTYPortRecord port{};
    port.baud = baud;
    port.lineFormat = static_cast<std::uint8_t>(parity << 5 | data << 2 | stop);
    port.flow = static_cast<std::uint8_t>(flow << 5);
    return port;
}

// Data code 2 is 7 bits and 3 is 8; stop codes 0, 1 and 2 are 1, 1.5 and 2; flow 0 is NF and 1 is
// HW. Out-of-range codes show "E" in their own field: data 0 and 4, stop 3, flow 2 and 7. Parity
// codes 5 and 7 also show "E", the same as parity 1.
TEST(PortTexts, SerialLineNamesEveryCode) {
    const struct {
        int parity, data, stop, flow;
        const char* text;
    } cases[] = {
        {0, 3, 0, 0, "115200-N-8-1-NF"}, {1, 2, 1, 1, "115200-E-7-1.5-HW"},
        {2, 3, 2, 0, "115200-O-8-2-NF"}, {3, 3, 3, 0, "115200-M-8-E-NF"},
        {4, 3, 0, 2, "115200-S-8-1-E"},  {5, 3, 0, 0, "115200-E-8-1-NF"},
        {0, 4, 0, 7, "115200-N-E-1-E"},  {7, 0, 0, 1, "115200-E-E-1-HW"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatSerialLine(Port(115200, c.parity, c.data, c.stop, c.flow)), c.text);
    }
    // The port number and timeout are tested at the top of their ranges to show they are printed
    // as plain unsigned decimals.
    TTYPortRecord port = Port(9600, 0, 3, 0, 0);
    port.tcpPort = 65535;
    port.timeoutMinutes = 1440;
    EXPECT_EQ(FormatPortNumber(port), "65535");
    EXPECT_EQ(FormatPortTimeout(port), "1440");
    // Bit 0 of options drives the Telnet text and bit 1 the message text, so the loop covers all
    // four combinations.
    const char* flags[][2] = {{"No", "No"}, {"Yes", "No"}, {"No", "Yes"}, {"Yes", "Yes"}};
    for (std::uint8_t options = 0; options < 4; ++options) {
        port.options = static_cast<std::uint8_t>(options | 0xF0);  // other bits do not count
        EXPECT_EQ(FormatTelnetFlag(port), flags[options][0]);
        EXPECT_EQ(FormatMessageFlag(port), flags[options][1]);
    }
}

// The field holds 30 bytes, with no NUL needed when full. A cut never splits a UTF-8 character:
// "ab" plus ten 3-byte characters is 32 bytes, so the last character goes and 29 bytes remain.
TEST(PortTexts, DescriptionIsCutAtACharacterAndMayFillTheField) {
    const QString han = QString::fromUtf8("\xED\x95\x9C");  // three bytes in UTF-8
    const struct {
        QString typed;
        int bytes;  // kept in the field
        QString shown;
    } cases[] = {
        {"short", 5, "short"},
        {QString(30, QLatin1Char('x')), 30, QString(30, QLatin1Char('x'))},
        {QString(31, QLatin1Char('y')), 30, QString(30, QLatin1Char('y'))},
        {han.repeated(10), 30, han.repeated(10)},
        {"ab" + han.repeated(10), 29, "ab" + han.repeated(9)},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TTYPortRecord port{};
        // The 'Z' prefill shows that a shorter text is NUL-ended: otherwise strnlen would report
        // 30.
        std::memset(port.description, 'Z', sizeof port.description);
        port.aclFlag = 0x77;  // the field after the description stays
        SetPortDescription(port, c.typed);
        EXPECT_EQ(strnlen(port.description, sizeof port.description), std::size_t(c.bytes));
        EXPECT_EQ(PortDescription(port), c.shown);
        EXPECT_EQ(port.aclFlag, 0x77);
    }
}

// Lowercase hex of a byte range, for comparing digests as readable strings.
std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n))
        .toHex()
        .toStdString();
}

class GatewayStore : public ::testing::Test {
  protected:
    // Gives each case a known earlier login; the 0xD5 digest shows whether a new digest was
    // written.
    void SetUp() override {
        std::strcpy(ssh.sshUser, "gwadmin");
        std::memset(ssh.sshDigest, 0xD5, sizeof ssh.sshDigest);
        ssh.sshPort = 22;
    }
    GatewayStoreResult Store(const GatewayTreeValues& values) {
        return StoreGatewayValues(values, flags, ssh, ports, 16, kMcuId);
    }
    // Both switch bits start clear and the other bits hold a pattern, so a store that touched them
    // would show.
    std::uint32_t flags = 0x12345678u & ~(kGatewaySshBit | kGatewayAclBit);
    GatewaySSHLogin ssh{};
    TTYPortRecord ports[16]{};
};

// Ids seen here: 156 for a password that is too short, or empty with a changed user; 128 for a
// mismatched retype; 232 for a user over 27 bytes (ten 3-byte characters are 30); 233 for a
// password over 64 bytes (22 characters are 66).
TEST_F(GatewayStore, SshRowsAreCheckedBeforeTheLoginChanges) {
    const QString han = QString::fromUtf8("\xED\x95\x9C");
    const struct {
        const char* name;
        QString user, password, retype;
        int port;
        int message, row;
        const char* storedUser;  // null: the user and digest stay as they were
        bool newDigest;
    } cases[] = {
        {"new user without a password", "operator", "", "", 22, 156, kGatewayRowPassword, nullptr,
         false},
        {"new user with 3 characters", "operator", "abc", "abc", 22, 156, kGatewayRowPassword,
         nullptr, false},
        {"same user without a password", "gwadmin", "", "", 2222, 0, kGatewayRowNone, "gwadmin",
         false},
        {"same user with 3 characters", "gwadmin", "abc", "abc", 22, 156, kGatewayRowPassword,
         nullptr, false},
        {"mismatch", "operator", "long-enough", "long-enougH", 22, 128, kGatewayRowPassword,
         nullptr, false},
        {"user over 27 bytes", han.repeated(10), "long-enough", "long-enough", 22, 232,
         kGatewayRowUser, nullptr, false},
        {"user of 27 bytes", han.repeated(9), "long-enough", "long-enough", 22, 0, kGatewayRowNone,
         "\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C\xED\x95\x9C"
         "\xED\x95\x9C\xED\x95\x9C",
         true},
        {"password over 64 bytes", "operator", han.repeated(22), han.repeated(22), 22, 233,
         kGatewayRowPassword, nullptr, false},
        {"new user and password", "operator", "new-pass-1", "new-pass-1", 70000, 0, kGatewayRowNone,
         "operator", true},
        {"port below 0", "gwadmin", "", "", -5, 0, kGatewayRowNone, "gwadmin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is built once per test, so each case resets the login by hand.
        SetUp();
        GatewayTreeValues values;
        values.sshOn = true;
        values.sshPort = c.port;
        values.user = c.user;
        values.password = c.password;
        values.retype = c.retype;
        const GatewayStoreResult result = Store(values);
        EXPECT_EQ(result.messageId, c.message);
        EXPECT_EQ(result.row, c.row);
        // The switch and the port are stored whatever follows.
        EXPECT_NE(flags & kGatewaySshBit, 0u);
        // The port is clamped before it is stored: 70000 becomes 65535 and -5 becomes 0.
        EXPECT_EQ(int{ssh.sshPort}, std::clamp(c.port, 0, 65535));
        EXPECT_STREQ(ssh.sshUser, c.storedUser ? c.storedUser : "gwadmin");
        // A new digest must equal PBKDF2 computed by Python's hashlib over the password, salted
        // with the UTF-8 user, "@" and the MCU ID hex.
        if (c.newDigest) {
            EXPECT_EQ(
                Hex(ssh.sshDigest, 32),
                testsupport::PythonPbkdf2(
                    c.password, c.user.toUtf8() + '@' +
                                    QByteArray(reinterpret_cast<const char*>(kMcuId), 20).toHex()));
        } else {
            EXPECT_EQ(Hex(ssh.sshDigest, 32), QByteArray(32, '\xD5').toHex().toStdString());
        }
    }
}

// sshOn is left at its default, so the store clears the SSH bit. It must not read the port or user
// rows, which is why a 40-byte user raises no message.
TEST_F(GatewayStore, SshSwitchedOffReadsNoRows) {
    flags |= kGatewaySshBit;
    GatewayTreeValues values;
    values.user = QString(40, QLatin1Char('u'));  // would be refused when read
    values.password = "x";
    values.sshPort = 1;
    EXPECT_EQ(Store(values).messageId, 0);
    EXPECT_EQ(flags & kGatewaySshBit, 0u);
    EXPECT_EQ(int{ssh.sshPort}, 22);
    EXPECT_STREQ(ssh.sshUser, "gwadmin");
}

// Every text is tried on every allow row, with the list switch alternating between rows. A
// rejected text gives 127 and its own row. An accepted one fills the entry: flag 32 for a non-zero
// address, 0 for an empty or all-zero one. Missing parts become zero and parts past the fourth are
// ignored.
TEST_F(GatewayStore, AccessListRowsGiveTheEntriesOrTheirRow) {
    const struct {
        QString text;
        bool accepted;
        std::uint8_t bytes[4];
        std::uint8_t aclFlag;
    } cases[] = {
        {"192.168.0.10", true, {192, 168, 0, 10}, 32},
        {"", true, {0, 0, 0, 0}, 0},
        {"0.0.0.0", true, {0, 0, 0, 0}, 0},
        {"10.0.0", true, {10, 0, 0, 0}, 32},
        {"1.2.3.4.5", true, {1, 2, 3, 4}, 32},
        {"300.1.1.1", false, {}, 0},
        {"10.0.x.1", false, {}, 0},
        {"10..0.1", false, {}, 0},
        {"-1.0.0.0", false, {}, 0},
        {" 1.2.3.4", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        for (int j = 0; j < kGatewayAllowRows; ++j) {
            // Cleared each time so an entry left by an earlier row cannot satisfy the next check.
            std::memset(ports, 0, sizeof ports);
            ports[j].aclFlag = 0x99;
            GatewayTreeValues values;
            values.aclOn = j % 2 == 0;
            values.allow[j] = c.text;
            flags = 0;
            const GatewayStoreResult result = Store(values);
            if (!c.accepted) {
                EXPECT_EQ(result.messageId, 127);
                EXPECT_EQ(result.row, kGatewayRowAllow0 + j);
                EXPECT_EQ(ports[j].aclFlag, 0x99);  // nothing stored
                continue;
            }
            EXPECT_EQ(result.messageId, 0);
            EXPECT_EQ(flags & kGatewayAclBit, values.aclOn ? kGatewayAclBit : 0u);
            EXPECT_EQ(std::memcmp(ports[j].aclAddress, c.bytes, 4), 0);
            EXPECT_EQ(ports[j].aclFlag, c.aclFlag);
            EXPECT_EQ(ports[4].aclFlag, 0);  // entries 0 to 3 only
        }
    }
}

// The fixed tree on the item model alone.
class GatewayTree : public ::testing::Test {
  protected:
    void Build(std::uint32_t flags) {
        std::strcpy(ssh.sshUser, "gwadmin");
        ssh.sshPort = 2222;
        const std::uint8_t addresses[4][4] = {
            {192, 168, 1, 10}, {10, 0, 0, 0}, {}, {172, 16, 5, 1}};
        for (int j = 0; j < 4; ++j) std::memcpy(ports[j].aclAddress, addresses[j], 4);
        BuildGatewayTree(tree, "MGX-7016", flags, ssh, ports);
        UpdateGatewayEnables(tree);
    }
    // 0 gives the SSH switch, the first child of the product row; any other value gives the
    // access-list switch, its sibling.
    CPropTreeItemCombo* Switch(int which) {
        CPropTreeItem* sshRow = tree.Root().child->child;
        return static_cast<CPropTreeItemCombo*>(which == 0 ? sshRow : sshRow->sibling);
    }
    // One flag per child row, in tree order, for comparing against a whole expected vector.
    static std::vector<bool> Disabled(CPropTreeItem* row) {
        std::vector<bool> out;
        for (CPropTreeItem* c = row->child; c != nullptr; c = c->sibling)
            out.push_back(c->IsDisabled());
        return out;
    }
    PropTreeModel tree;
    GatewaySSHLogin ssh{};
    TTYPortRecord ports[16]{};
};

// With only the list bit set, SSH reads "No" with its four rows disabled, and the four allow rows
// stay enabled.
TEST_F(GatewayTree, RowsShowTheTablesAndFollowTheSwitches) {
    Build(kGatewayAclBit);
    CPropTreeItem* product = tree.Root().child;
    EXPECT_EQ(product->label, "MGX-7016");
    EXPECT_TRUE(product->IsExpanded());
    EXPECT_EQ(product->sibling, nullptr);
    std::vector<QString> labels;
    for (CPropTreeItem* sw : {Switch(0), Switch(1)}) {
        labels.push_back(sw->label);
        for (CPropTreeItem* c = sw->child; c != nullptr; c = c->sibling) labels.push_back(c->label);
    }
    EXPECT_EQ(labels, (std::vector<QString>{"SSH", "TCP port", "User name", "Password", "Retype",
                                            "Access control list", "Allow IP4", "Allow IP4",
                                            "Allow IP4", "Allow IP4"}));
    EXPECT_EQ(Switch(0)->valueText, "No");
    EXPECT_EQ(Switch(1)->valueText, "Yes");
    EXPECT_EQ(Disabled(Switch(0)), std::vector<bool>(4, true));
    EXPECT_EQ(Disabled(Switch(1)), std::vector<bool>(4, false));

    GatewayTreeValues values = ReadGatewayTree(tree);
    EXPECT_FALSE(values.sshOn);
    EXPECT_EQ(values.sshPort, 2222);
    EXPECT_EQ(values.user, "gwadmin");
    // The password row starts empty and masked, since only a digest is stored.
    EXPECT_EQ(values.password, "");
    EXPECT_TRUE(values.aclOn);
    EXPECT_EQ(values.allow[0], "192.168.1.10");
    EXPECT_EQ(values.allow[2], "0.0.0.0");
    auto* password = static_cast<CPropTreeItemEdit*>(GatewayTreeRow(tree, kGatewayRowPassword));
    EXPECT_TRUE(password->passwordMask);
    EXPECT_TRUE(password->IsChecked());

    // Switching SSH on opens its rows at once; the list off closes its own.
    Switch(0)->SetValue(1);
    Switch(1)->SetValue(0);
    UpdateGatewayEnables(tree);
    EXPECT_EQ(Disabled(Switch(0)), std::vector<bool>(4, false));
    EXPECT_EQ(Disabled(Switch(1)), std::vector<bool>(4, true));
}

// The enable pass also rewrites the TCP port text clamped to 0–65535, so both an overflowing
// number and a negative one end in range.
TEST_F(GatewayTree, TcpPortIsHeldToSixteenBitsWhenCommitted) {
    Build(kGatewaySshBit);
    CPropTreeItem* port = GatewayTreeRow(tree, kGatewayRowTcpPort);
    const struct {
        const char* typed;
        const char* held;
    } cases[] = {{"70000", "65535"},       {"65535", "65535"}, {"0", "0"},
                 {"99999999999", "65535"}, {"-3", "0"},        {"8022", "8022"}};
    for (const auto& c : cases) {
        static_cast<CPropTreeItemEdit*>(port)->valueText = c.typed;
        UpdateGatewayEnables(tree);  // what the page runs after every accepted edit
        EXPECT_EQ(static_cast<CPropTreeItemEdit*>(port)->valueText, c.held) << c.typed;
    }
}

}  // namespace
}  // namespace mxbeacon
