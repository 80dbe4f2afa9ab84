/*
 * Tests the IPv6 text formatter and parser in three ways: formatted examples that must also parse
 * back, a table of texts the parser must accept or refuse, and agreement with Python's ipaddress
 * module. For the Python check, thousands of seeded random addresses and texts go through one
 * child process. Every parse call starts from a buffer filled with a marker byte, so a refused
 * text that writes to the output fails the test.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <array>
#include <optional>
#include <random>
#include <vector>

#include "settings/ipv6_text.h"

namespace mxbeacon {
namespace {

using Address = std::array<std::uint8_t, 16>;

// A text of fewer than 32 hex digits records a failure and leaves the remaining bytes zero; copy_n
// stops at 16, so longer input cannot overrun.
Address FromHex(const char* hex) {
    Address a{};
    const QByteArray bytes = QByteArray::fromHex(hex);
    EXPECT_EQ(bytes.size(), 16) << hex;
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), 16), a.begin());
    return a;
}

std::optional<Address> Parse(const QString& text) {
    Address a;
    // 0xA5 marks every byte, so any write made by a refused parse shows up.
    a.fill(0xA5);
    if (!ParseIPv6Text(text, a.data())) {
        for (std::uint8_t b : a) EXPECT_EQ(b, 0xA5) << "refused text wrote the output";
        return std::nullopt;
    }
    return a;
}

// Python's ipaddress on each text: its 16 bytes, or nothing when it refuses the text.
std::vector<std::optional<Address>> PythonParse(const QStringList& texts) {
    // All texts go through one run: they are joined by newlines with a newline at the end, so
    // split('\n')[:-1] yields exactly one line per text, and '-' marks a refusal.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, ipaddress\n"
                                 "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                 "    try: print(ipaddress.IPv6Address(line).packed.hex())\n"
                                 "    except ValueError: print('-')\n")});
    EXPECT_TRUE(python.waitForStarted());
    python.write(texts.join(u'\n').toUtf8() + '\n');
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(30000));
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    std::vector<std::optional<Address>> answers;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // A line that Python never printed counts as a refusal, so the two lists stay the same
        // length.
        if (i >= lines.size() || lines[i] == "-") {
            answers.push_back(std::nullopt);
        } else {
            answers.push_back(FromHex(lines[i].constData()));
        }
    }
    return answers;
}

struct FormatCase {
    const char* hex;
    const char* text;
};
// The expected texts use upper case and compress the first run of zero groups, even a single one.
// For 1,0,0,2,0,0,0,3 that gives "1::2:0:0:0:3", not the longer run.
const FormatCase kFormatCases[] = {
    {"00000000000000000000000000000000", "::"},
    {"00000000000000000000000000000001", "::1"},
    {"fe800000000000000000000000000001", "FE80::1"},
    {"00010000000000020000000000000003", "1::2:0:0:0:3"},
    {"00010000000200030004000500060007", "1::2:3:4:5:6:7"},
    {"20010db8000000000000000000020000", "2001:DB8::2:0"},
    {"00010002000300040005000600070000", "1:2:3:4:5:6:7::"},
    {"ffffffffffffffffffffffffffff0000", "FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF::"},
    {"00010002000300040005000600070008", "1:2:3:4:5:6:7:8"},
    {"0abc0000ffff00000000000000000000", "ABC::FFFF:0:0:0:0:0"},
};

TEST(FormatIPv6Text, Examples) {
    for (const FormatCase& c : kFormatCases) {
        const Address a = FromHex(c.hex);
        EXPECT_EQ(FormatIPv6Text(a.data()), QString::fromLatin1(c.text)) << c.hex;
        EXPECT_EQ(Parse(FormatIPv6Text(a.data())), a) << c.text;
    }
}

struct ParseCase {
    const char* text;
    const char* hex;  // null: refused
};
// Up to four hex digits per group are accepted in either case. Seven groups without "::", two
// "::", a five-digit group, a lone leading or trailing colon, spaces and the empty text are all
// refused.
const ParseCase kParseCases[] = {
    {"::", "00000000000000000000000000000000"},
    {"::1", "00000000000000000000000000000001"},
    {"1::", "00010000000000000000000000000000"},
    {"FE80::1", "fe800000000000000000000000000001"},
    {"fe80::1", "fe800000000000000000000000000001"},
    {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
    {"0001:0db8:00:0::ffff", "00010db800000000000000000000ffff"},
    {"1:2:3:4:5:6::8", "00010002000300040005000600000008"},
    {"::2:3:4:5:6:7:8", "00000002000300040005000600070008"},
    {"ffff:ffff:ffff:ffff:ffff:ffff:ffff::", "ffffffffffffffffffffffffffff0000"},
    {"1:2:3:4:5:6:7", nullptr},
    {"1::2::3", nullptr},
    {"1:2:3:4::5:6:7:8", nullptr},
    {"g::1", nullptr},
    {"1.2.3.4", nullptr},
    {"::ffff:1.2.3.4", nullptr},
    {"fe80::1%eth0", nullptr},
    {"", nullptr},
    {"12345::1", nullptr},
    {"::10000", nullptr},
    {":::", nullptr},
    {"1:::2", nullptr},
    {":1:2:3:4:5:6:7", nullptr},
    {"1:2:3:4:5:6:7:", nullptr},
    {":", nullptr},
    {"1::2:", nullptr},
    {":1::2", nullptr},
    {"1:2:3:4:5:6:7:8:9", nullptr},
    {" ::1", nullptr},
    {"::1 ", nullptr},
};

TEST(ParseIPv6Text, AcceptsAddressesAndRefusesTheRest) {
    for (const ParseCase& c : kParseCases) {
        const std::optional<Address> parsed = Parse(QString::fromLatin1(c.text));
        if (c.hex == nullptr) {
            EXPECT_FALSE(parsed.has_value()) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(parsed, FromHex(c.hex)) << c.text;
        }
    }
}

// The table refuses dotted and zone forms, so they are kept out of the comparison with Python's
// module.
bool DottedOrZone(const QString& text) {
    return text.contains(u'.') || text.contains(u'%');
}

TEST(ParseIPv6Text, PythonAgreesOnTablesAndRandomTexts) {
    // The fixed seed makes the random texts the same on every run.
    std::mt19937 random(20261217);
    QStringList texts;
    std::vector<Address> formatted;
    for (const FormatCase& c : kFormatCases) {
        formatted.push_back(FromHex(c.hex));
        texts << QString::fromLatin1(c.text);
    }
    // Random addresses with many zero groups, so that every shape of "::" comes up.
    for (int n = 0; n < 2000; ++n) {
        Address a{};
        for (std::size_t g = 0; g < 8; ++g) {
            // Half the groups stay zero. Of the others, one in three gets a value of 0 to 15 and
            // the rest any 16-bit value, so short groups and zero runs of every length come up.
            if (random() % 2) continue;
            const unsigned value = random() % 3 == 0 ? random() % 16 : random() & 0xFFFF;
            a[2 * g] = static_cast<std::uint8_t>(value >> 8);
            a[2 * g + 1] = static_cast<std::uint8_t>(value);
        }
        formatted.push_back(a);
        texts << FormatIPv6Text(a.data());
    }
    // Only these first entries came from the formatter with a known address, so only they are also
    // checked byte for byte.
    const std::size_t formattedCount = formatted.size();
    for (const ParseCase& c : kParseCases) {
        if (!DottedOrZone(QString::fromLatin1(c.text))) texts << QString::fromLatin1(c.text);
    }
    // Random texts of the accepted characters, colons frequent.
    const char alphabet[] = "0123456789abcdefABCDEF::::::";
    for (int n = 0; n < 4000; ++n) {
        QString text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += QLatin1Char(alphabet[random() % (sizeof alphabet - 1)]);
        texts << text;
    }

    const std::vector<std::optional<Address>> python = PythonParse(texts);
    ASSERT_EQ(python.size(), static_cast<std::size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        const std::optional<Address> ours = Parse(texts[i]);
        EXPECT_EQ(ours, python[at]) << '"' << texts[i].toStdString() << '"';
        if (at < formattedCount) {
            EXPECT_EQ(ours, formatted[at]) << texts[i].toStdString();
        }
    }
}

}  // namespace
}  // namespace mxbeacon
