// Certificates as text, judged against the openssl program's own printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tests/certs/openssl_cli.h"
#include "tests/certs/secret_session.h"
#include "vexorlib/certs/cert_make.h"
#include "vexorlib/certs/cert_text.h"

namespace testsupport {
namespace {

// Splits `text` at every occurrence of `end` and always returns at least one element, because the
// piece after the last separator is pushed even when it is empty. For example, "a\r\nb\r\n" split
// at "\r\n" gives {"a", "b", ""}, and an empty text gives {""}. Callers drop trailing empty
// entries themselves.
std::vector<std::string> Lines(const std::string& text, const char* end) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // The next search starts past the whole separator (its strlen), so a two-byte "\r\n" leaves no
    // stray '\n' at the start of the next line.
    for (std::size_t next; (next = text.find(end, at)) != std::string::npos;
         at = next + std::strlen(end)) {
        lines.push_back(text.substr(at, next - at));
    }
    lines.push_back(text.substr(at));
    return lines;
}

// The name lines that follow `title` up to the first empty line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
    // Only the first section is collected, since the loop stops at its closing empty line; a
    // missing title gives an empty result, and a missing empty line runs the section to the end.
    std::vector<std::string> out;
    bool in = false;
    for (const auto& line : lines) {
        // The order matters: the empty-line check comes before the push and the title check after
        // it, so neither the title nor the closing empty line lands in `out`.
        if (in && line.empty()) break;
        if (in) out.push_back(line);
        if (line == title) in = true;
    }
    return out;
}

TEST(CertText, NamesAsOpensslPrintsThemMultiLine) {
    const Bytes der = Fixture("root0.der");
    const std::string text = vexor::CertText(der.data(), der.size());
    ASSERT_FALSE(text.empty());
    // Every line ends CR LF.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Any '\n' must have '\r' just before it; `i > 0` keeps a '\n' at the very start from
        // reading before the string.
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
    }
    const auto ours = Lines(text, "\r\n");
    for (const char* which : {"issuer", "subject"}) {
        SCOPED_TRACE(which);
        const auto cli =
            RunOpenssl({"x509", "-inform", "DER", "-in", QString(VEXOR_FIXTURE_DIR) + "/root0.der",
                        "-noout", QString("-") + which, "-nameopt", "multiline"});
        ASSERT_EQ(cli.exitCode, 0) << cli.out;
        // The openssl program ends its lines with a bare "\n", not CR LF, so its output is split
        // differently from ours.
        auto expected = Lines(cli.out, "\n");
        expected.erase(expected.begin());  // "issuer="
        while (!expected.empty() && expected.back().empty()) expected.pop_back();
        const std::string title = std::string(which) == "issuer" ? "Issuer :" : "Subject :";
        EXPECT_EQ(Section(ours, title), expected);
    }
    EXPECT_NE(text.find("Signature Algorithm :ecdsa-with-SHA256\r\n"), std::string::npos);
    EXPECT_NE(text.find("Public Key Algorithm: id-ecPublicKey\r\n"), std::string::npos);
    // Requires an empty line right after "CA:TRUE", so the value must also end its section.
    EXPECT_NE(text.find("X509v3 Basic Constraints\r\nCA:TRUE\r\n\r\n"), std::string::npos);
    const auto dates =
        RunOpenssl({"x509", "-inform", "DER", "-in", QString(VEXOR_FIXTURE_DIR) + "/root0.der",
                    "-noout", "-startdate"});
    // Takes everything after the first '=' of the "notBefore=" line; the next statement drops its
    // last character, the newline, before building the four-space-indented line expected in our
    // text.
    const std::string notBefore = dates.out.substr(dates.out.find('=') + 1);
    EXPECT_NE(text.find("    Not Before : " + notBefore.substr(0, notBefore.size() - 1) + "\r\n"),
              std::string::npos);
}

TEST(CertText, AppendsAndCutsToTheCallersBuffer) {
    const Bytes der = Fixture("root0.der");
    const std::string whole = vexor::CertText(der.data(), der.size());
    // The cap of 8191 in the cases and the count of 8192 below take kCertTextCapacity to be 8192
    // bytes. CertToText appends after the existing terminated string and cuts its text so the
    // total stays at 8191 characters plus the terminator. With 8000 held bytes, only the first 191
    // bytes of the whole text are appended.
    std::vector<char> buffer(vexor::kCertTextCapacity, 0);
    const struct {
        std::size_t held;
        std::size_t expected;
    } cases[] = {
        {0, whole.size()},
        {5, 5 + whole.size()},
        {8000, 8191},  // cut so that the terminator still fits
        {8191, 8191},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        // Zeroing first puts the terminator right after the run of held 'x' bytes, which is where
        // the append starts.
        std::fill(buffer.begin(), buffer.end(), 0);
        std::memset(buffer.data(), 'x', c.held);
        vexor::CertToText(der.data(), der.size(), buffer.data());
        // strnlen bounds the scan to the buffer, so a missing terminator would show up as 8192
        // rather than as a read past the end.
        EXPECT_EQ(strnlen(buffer.data(), buffer.size()), c.expected);
        // Only the appended part is compared, and it must be a prefix of the whole text, so a cut
        // keeps the start of the text and drops its end.
        EXPECT_EQ(std::string(buffer.data() + c.held, c.expected - c.held),
                  whole.substr(0, c.expected - c.held));
    }
    // A buffer with no terminator is not written at all.
    std::fill(buffer.begin(), buffer.end(), 'y');
    vexor::CertToText(der.data(), der.size(), buffer.data());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 'y'), 8192);
}

TEST(CertText, UnparsableDerAddsNothing) {
    const Bytes der = Fixture("root0.der");
    // The three inputs are empty input, a three-byte header whose length stops short, and the
    // first 100 bytes of a valid certificate.
    const Bytes bad[] = {{}, {0x30, 0x82, 0x01}, Bytes(der.begin(), der.begin() + 100)};
    for (const auto& b : bad) {
        char text[32] = "kept";
        // This call passes the buffer size explicitly, unlike the three-argument form used in the
        // test above.
        vexor::CertToText(b.data(), b.size(), text, sizeof text);
        EXPECT_STREQ(text, "kept");
        char name[32] = "kept";
        EXPECT_FALSE(vexor::CertCommonName(b.data(), b.size(), name));
        EXPECT_STREQ(name, "kept");
    }
}

// "코르반" and "시스템" (three bytes a character) and "한" as UTF-8.
const std::string kKorvan = "\xEC\xBD\x94\xEB\xA5\xB4\xEB\xB0\x98";
const std::string kSystems = "\xEC\x8B\x9C\xEC\x8A\xA4\xED\x85\x9C";
const std::string kHan = "\xED\x95\x9C";

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    // Gives an empty string when `times` is zero or negative.
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A self-signed certificate with the subject given to the openssl program as UTF-8.
QByteArray MakeUtf8Cert(const QTemporaryDir& dir, const std::string& subject) {
    // Every call writes to the same k.pem and c.der names, so each certificate needs its own
    // directory, as the tests give it. `-utf8` makes the openssl program read the subject as UTF-8
    // rather than as single bytes.
    const auto cli =
        RunOpenssl({"req", "-x509", "-utf8", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", dir.filePath("k.pem"), "-outform", "DER", "-out",
                    dir.filePath("c.der"), "-subj", QString::fromStdString(subject)});
    EXPECT_EQ(cli.exitCode, 0) << cli.out;
    return ReadFile(dir.filePath("c.der"));
}

// Names are UTF-8 text in OpenSSL's multi-line layout, as the openssl program prints them with
// UTF-8 output; control characters stay escaped.
TEST(CertText, NamesAreUtf8WithControlCharactersEscaped) {
    QTemporaryDir dir;
    // The literal is split after "\x01" because a hex escape swallows every following hex digit:
    // "\x01feed" would be read as one escape.
    const QByteArray der = MakeUtf8Cert(dir, "/C=KR/O=" + kKorvan + " " + kSystems +
                                                 "/OU=line\x01"
                                                 "feed/CN=" +
                                                 kHan + "-01");
    ASSERT_FALSE(der.isEmpty());
    const std::string text =
        vexor::CertText(reinterpret_cast<const std::uint8_t*>(der.data()), der.size());
    const auto ours = Lines(text, "\r\n");
    // Dropping esc_msb and adding utf8 makes the openssl program print the UTF-8 bytes as they are
    // instead of escaping them, which matches our output.
    const auto cli = RunOpenssl({"x509", "-inform", "DER", "-in", dir.filePath("c.der"), "-noout",
                                 "-subject", "-nameopt", "multiline,-esc_msb,utf8"});
    ASSERT_EQ(cli.exitCode, 0) << cli.out;
    auto expected = Lines(cli.out, "\n");
    expected.erase(expected.begin());  // "subject="
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    EXPECT_EQ(Section(ours, "Subject :"), expected);
    // The certificate is self-signed, so its issuer section must equal its subject section.
    EXPECT_EQ(Section(ours, "Issuer :"), expected);
    EXPECT_NE(text.find("    organizationName          = " + kKorvan + " " + kSystems + "\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    organizationalUnitName    = line\\01feed\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    commonName                = " + kHan + "-01\r\n"), std::string::npos);
    // No character may be printed as a "\U" escape.
    EXPECT_EQ(text.find("\\U"), std::string::npos) << text;
}

// The common name fills its 31 bytes with whole characters only.
TEST(CertText, CommonNameIsCutTo31BytesOnACharacterBoundary) {
    const Bytes der = Fixture("root0.der");
    char name[vexor::kCommonNameCapacity] = {};
    ASSERT_TRUE(vexor::CertCommonName(der.data(), der.size(), name));
    EXPECT_STREQ(name, "Vexor Test Root 0");

    // The UTF-8 cases cut at whole characters. "a" plus 12 three-byte characters is 37 bytes, and
    // 1 + 10 × 3 = 31 fits exactly. With "ab", 2 + 30 = 32 exceeds 31, so 9 characters remain (29
    // bytes). With "abc", 3 + 27 = 30, and a tenth character would end at 33.
    const struct {
        std::string cn;
        std::string expected;
    } cases[] = {
        {std::string(60, 'n'), std::string(31, 'n')},
        {std::string(31, 'n'), std::string(31, 'n')},
        {Repeat(kHan, 21), Repeat(kHan, 10)},  // 63 bytes: 30 of them fit as 10 characters
        {"a" + Repeat(kHan, 12), "a" + Repeat(kHan, 10)},     // 31 bytes exactly
        {"ab" + Repeat(kHan, 12), "ab" + Repeat(kHan, 9)},    // the 31st byte is in a character
        {"abc" + Repeat(kHan, 12), "abc" + Repeat(kHan, 9)},  // so are the 30th and 31st
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cn);
        QTemporaryDir dir;
        const QByteArray cert = MakeUtf8Cert(dir, "/CN=" + c.cn);
        ASSERT_FALSE(cert.isEmpty());
        // Filling with 'z' makes a missing terminator or leftover bytes show up in the string
        // comparison below.
        std::memset(name, 'z', sizeof name);
        ASSERT_TRUE(vexor::CertCommonName(reinterpret_cast<const std::uint8_t*>(cert.data()),
                                          static_cast<std::size_t>(cert.size()), name));
        EXPECT_EQ(std::string(name), c.expected);
    }
}

}  // namespace
}  // namespace testsupport
