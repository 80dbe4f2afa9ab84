// The update downloads against a local HTTPS server: what succeeds, what fails and how much is
// kept, the text decoding across chunks, the locator search over the configured places.
#include <gtest/gtest.h>

#include <QSysInfo>
#include <QTcpServer>

#include "app/update/https_download.h"
#include "app/update/update_server.h"
#include "shared/app_settings.h"
#include "tests/update/https_test_server.h"

namespace mxbeacon {
namespace {

// Each byte depends only on its index, so a shorter pattern equals the start of a longer one:
// Pattern(3000) is Pattern(40000).left(3000).
QByteArray Pattern(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>(i * 7 + i / 251);
    return b;
}

// A loopback port with nothing listening on it.
int ClosedPort() {
    // The server is closed when it goes out of scope, leaving a port the system just handed out
    // with nobody listening.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

class Downloads : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new test::HttpsTestServer;
        // The server built with true is the one the "other CA" case expects to be refused.
        foreign = new test::HttpsTestServer(true);
        ASSERT_TRUE(server->Started());
        ASSERT_TRUE(foreign->Started());
        server->Put("/pkg.bin", Pattern(40'000));
        server->Put("/small.bin", Pattern(3000));
        // The text mixes ASCII with three- and four-byte UTF-8 sequences, which the
        // one-byte-per-write fault splits across chunks.
        server->Put(
            "/notes.txt",
            QByteArray("Version 2.3\xE2\x80\x94 \xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80 fin\n"));
    }
    static void TearDownTestSuite() {
        delete foreign;
        delete server;
    }
    void SetUp() override {
        // The version and OS name become part of the User-Agent checked below.
        g_appVersionText = QStringLiteral("2.2.0");
        g_osNameText = QStringLiteral("Test OS 1");
    }
    static test::HttpsTestServer* server;
    static test::HttpsTestServer* foreign;
};
test::HttpsTestServer* Downloads::server = nullptr;
test::HttpsTestServer* Downloads::foreign = nullptr;

TEST_F(Downloads, BytesNeedAWholeBodyOfItsAnnouncedLength) {
    struct Case {
        const char* what;
        QString url;
        qint64 max;
        bool ok;
        qint64 size;
    };
    // Shortens the allowed stall to 400 ms so the stall case fails quickly.
    ScopedDownloadStallTime stall(400);
    // A cap equal to the size passes, and one byte less fails. More bytes than announced still
    // succeeds, with 1000 bytes kept.
    const Case cases[] = {
        {"plain", server->Url("/pkg.bin"), 1 << 20, true, 40'000},
        {"redirect to https", server->Url("/fault/redirect/pkg.bin"), 1 << 20, true, 40'000},
        {"one byte per write", server->Url("/fault/tiny/small.bin"), 1 << 20, true, 3000},
        {"exactly the cap", server->Url("/pkg.bin"), 40'000, true, 40'000},
        {"over the cap", server->Url("/pkg.bin"), 39'999, false, 0},
        {"no Content-Length", server->Url("/fault/nolength/pkg.bin"), 1 << 20, false, 0},
        {"more than announced", server->Url("/fault/long/pkg.bin"), 1 << 20, true, 1000},
        {"short body", server->Url("/fault/short/pkg.bin"), 1 << 20, false, 0},
        {"404 with a body", server->Url("/fault/404/pkg.bin"), 1 << 20, false, 0},
        {"missing file", server->Url("/nothing.bin"), 1 << 20, false, 0},
        {"redirect to http", server->Url("/fault/tohttp/pkg.bin"), 1 << 20, false, 0},
        {"endless redirects", server->Url("/fault/loop/pkg.bin"), 1 << 20, false, 0},
        {"stall", server->Url("/fault/stall/pkg.bin"), 1 << 20, false, 0},
        {"other CA", foreign->Url("/pkg.bin"), 1 << 20, false, 0},
        {"plain http", "http://" + server->Host() + "/pkg.bin", 1 << 20, false, 0},
        {"nobody listening", QStringLiteral("https://127.0.0.1:%1/pkg.bin").arg(ClosedPort()),
         1 << 20, false, 0},
        {"empty", QString(), 1 << 20, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts non-empty so the test shows that every failure leaves the buffer empty instead of
        // keeping the old bytes.
        QByteArray data("old");
        std::vector<qint64> seen;
        EXPECT_EQ(DownloadBytes(c.url, c.max, data,
                                [&](qint64 received, qint64) { seen.push_back(received); }),
                  c.ok);
        ASSERT_EQ(data.size(), c.size);
        EXPECT_EQ(data, Pattern(40'000).left(c.size));  // every file starts with the pattern
        if (c.ok) {
            ASSERT_FALSE(seen.empty());
            // Progress never goes backwards and ends at the full size.
            EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
            EXPECT_EQ(seen.back(), c.size);
        }
    }
}

TEST_F(Downloads, TextIsDecodedAcrossChunksAndStopsAtItsCapacity) {
    const QString expected = QString::fromUtf8(
        "Version 2.3\xE2\x80\x94 \xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80 fin\n");
    QString text;
    // One-byte writes split the multi-byte sequences, yet the decoded text is whole.
    ASSERT_TRUE(DownloadText(server->Url("/fault/tiny/notes.txt"), text, 1000));
    EXPECT_EQ(text, expected);
    ASSERT_TRUE(DownloadText(server->Url("/notes.txt"), text, 12));
    // The capacity counts characters, not bytes: the twelfth character is the first three-byte
    // sequence.
    EXPECT_EQ(text, expected.left(12));
    // No length needed for a text; an error page is not one.
    ASSERT_TRUE(DownloadText(server->Url("/fault/nolength/notes.txt"), text, 1000));
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(DownloadText(server->Url("/fault/404/notes.txt"), text, 1000));
    // A failed text download leaves the string empty.
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(Downloads, RequestsCarryTheProgramsUserAgent) {
    server->Put("/agent.txt", "x");
    QString text;
    ASSERT_TRUE(DownloadText(server->Url("/agent.txt"), text, 1000));
    // The server logs each request as its path followed by the User-Agent line.
    const QByteArray expected = "/agent.txt mxBeacon/2.2.0 (Test OS 1; " +
                                QSysInfo::currentCpuArchitecture().toUtf8() + ")\n";
    EXPECT_TRUE(server->Requests().contains(expected)) << server->Requests().toStdString();
}

TEST_F(Downloads, LocatorComesFromThePathOrTheFirstHostThatAnswers) {
    // CRLF line ends, a skipped foreign product, and a mixed-case host and path that come out
    // lower case in the URL.
    server->Put("/vexor_resource_locator.txt",
                "other,x,9.9,https,y,a.test,/a,null\r\n"
                "prod,x,1.2.4,https,y,Dl.Test,/Pkg.vxk,null\r\n");
    // The scheme field reads http, yet the expected URL is https.
    server->Put("/alt/locator.txt", "prod,x,1.3,http,y,b.test,/b.vxk,null\n");
    const QString down = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    struct Case {
        const char* what;
        QStringList hosts;
        QString path;
        bool match;
        const char* url;
    };
    const Case cases[] = {
        {"first host", {server->Host(), down}, QString(), true, "https://dl.test/pkg.vxk"},
        {"second host after the first is down",
         {down, server->Host()},
         QString(),
         true,
         "https://dl.test/pkg.vxk"},
        {"both down", {down, down}, QString(), false, ""},
        {"no hosts configured", {}, QString(), false, ""},
        {"path wins over the hosts",
         {server->Host()},
         server->Url("/alt/locator.txt"),
         true,
         "https://b.test/b.vxk"},
        {"path only, hosts not tried", {server->Host()}, server->Url("/alt/none.txt"), false, ""},
        {"http path refused",
         {server->Host()},
         "http://" + server->Host() + "/alt/locator.txt",
         false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedUpdateHosts hosts(c.hosts);
        LocatorEntry entry;
        // Starts non-empty so the test shows that a miss sets the URL to an empty string.
        QString url = QStringLiteral("old");
        // With a path given, only that path is tried and the hosts are ignored.
        EXPECT_EQ(FetchLocatorEntry(LocatorUrls(c.path), QStringLiteral("PROD"), entry, url),
                  c.match);
        EXPECT_EQ(url, QString::fromLatin1(c.url));
    }
}

}  // namespace
}  // namespace mxbeacon
