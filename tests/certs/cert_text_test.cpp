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

std::vector<std::string> Lines(const std::string& text, const char* end) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(end, at)) != std::string::npos;
         at = next + std::strlen(end)) {
        lines.push_back(text.substr(at, next - at));
    }
    lines.push_back(text.substr(at));
    return lines;
}

// The name lines that follow `title` up to the first empty line.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> out;
    bool in = false;
    for (const auto& line : lines) {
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
        auto expected = Lines(cli.out, "\n");
        expected.erase(expected.begin());  // "issuer="
        while (!expected.empty() && expected.back().empty()) expected.pop_back();
        const std::string title = std::string(which) == "issuer" ? "Issuer :" : "Subject :";
        EXPECT_EQ(Section(ours, title), expected);
    }
    EXPECT_NE(text.find("Signature Algorithm :ecdsa-with-SHA256\r\n"), std::string::npos);
    EXPECT_NE(text.find("Public Key Algorithm: id-ecPublicKey\r\n"), std::string::npos);
    EXPECT_NE(text.find("X509v3 Basic Constraints\r\nCA:TRUE\r\n\r\n"), std::string::npos);
    const auto dates =
        RunOpenssl({"x509", "-inform", "DER", "-in", QString(VEXOR_FIXTURE_DIR) + "/root0.der",
                    "-noout", "-startdate"});
    const std::string notBefore = dates.out.substr(dates.out.find('=') + 1);
    EXPECT_NE(text.find("    Not Before : " + notBefore.substr(0, notBefore.size() - 1) + "\r\n"),
              std::string::npos);
}

TEST(CertText, AppendsAndCutsToTheCallersBuffer) {
    const Bytes der = Fixture("root0.der");
    const std::string whole = vexor::CertText(der.data(), der.size());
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
        std::fill(buffer.begin(), buffer.end(), 0);
        std::memset(buffer.data(), 'x', c.held);
        vexor::CertToText(der.data(), der.size(), buffer.data());
        EXPECT_EQ(strnlen(buffer.data(), buffer.size()), c.expected);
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
    const Bytes bad[] = {{}, {0x30, 0x82, 0x01}, Bytes(der.begin(), der.begin() + 100)};
    for (const auto& b : bad) {
        char text[32] = "kept";
        vexor::CertToText(b.data(), b.size(), text, sizeof text);
        EXPECT_STREQ(text, "kept");
        char name[32] = "kept";
        EXPECT_FALSE(vexor::CertCommonName(b.data(), b.size(), name));
        EXPECT_STREQ(name, "kept");
    }
}

TEST(CertText, CommonNameIsCutTo31Bytes) {
    const Bytes der = Fixture("root0.der");
    char name[vexor::kCommonNameCapacity] = {};
    ASSERT_TRUE(vexor::CertCommonName(der.data(), der.size(), name));
    EXPECT_STREQ(name, "Vexor Test Root 0");

    QTemporaryDir dir;
    const std::string longName(60, 'n');
    const auto cli =
        RunOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                    "-nodes", "-keyout", dir.filePath("k.pem"), "-outform", "DER", "-out",
                    dir.filePath("c.der"), "-subj", QString::fromStdString("/CN=" + longName)});
    ASSERT_EQ(cli.exitCode, 0) << cli.out;
    const QByteArray longDer = ReadFile(dir.filePath("c.der"));
    std::memset(name, 'z', sizeof name);
    ASSERT_TRUE(vexor::CertCommonName(reinterpret_cast<const std::uint8_t*>(longDer.data()),
                                      static_cast<std::size_t>(longDer.size()), name));
    EXPECT_EQ(std::string(name), longName.substr(0, 31));
}

}  // namespace
}  // namespace testsupport
