// The resource locator lines: which lines match a key, what they yield, and what is passed over.
#include <gtest/gtest.h>

#include "app/update/locator_entry.h"

namespace mxbeacon {
namespace {

// Each text is searched for the key "Prod" while its lines say "prod" or "PROD", so every matching
// case also shows that the key is compared without regard to case; a null url skips the URL check.
TEST(LocatorText, FirstMatchingLineWins) {
    struct Case {
        const char* what;
        QString text;
        bool match;
        const char* version;
        const char* url;
    };
    // 255 units is the longest host that is accepted; the next case adds one unit, and then the
    // line no longer matches.
    const QString longHost = QString(255, u'h');
    // The cases show the rules: http yields an https URL, gopher and ftp match with an empty URL,
    // an empty or 1.0a version rejects the line, and fewer than eight fields or an over-long field
    // fails it. A line past the length limit is skipped while later lines are still read.
    const Case cases[] = {
        {"capitals, HTTPS and mixed case",
         "PROD,x,1.0.2,HTTPS,y,Dl.Example.TEST,/Pkg/Prod.VXK,null\n", true, "1.0.2",
         "https://dl.example.test/pkg/prod.vxk"},
        {"1.0a passes to the next line",
         "prod,x,1.0a,https,y,a.test,/a,null\nprod,x,1.1,https,y,b.test,/b,null\n", true, "1.1",
         "https://b.test/b"},
        {"gopher matches without a URL", "prod,x,1.0,gopher,y,a.test,/a,null\n", true, "1.0", ""},
        {"ftp matches without a URL", "prod,x,1.0,ftp,y,a.test,/a,null\n", true, "1.0", ""},
        {"http is fetched over https", "prod,x,1.0,http,y,a.test,/a,null\n", true, "1.0",
         "https://a.test/a"},
        {"two characters and LF skipped, last line without LF parsed",
         "p\nprod,x,2.0,https,y,a.test,/a,null", true, "2.0", "https://a.test/a"},
        {"CRLF and white space trimmed", " prod , x , 3.0 , https , y , a.test , /a , null \r\n",
         true, "3.0", "https://a.test/a"},
        {"ninth and later fields ignored", "prod,x,1.0,https,y,a.test,/a,null,zz,,\n", true, "1.0",
         "https://a.test/a"},
        {"other key", "other,x,1.0,https,y,a.test,/a,null\n", false, "", ""},
        {"six commas", "prod,x,1.0,https,y,a.test,/a\n", false, "", ""},
        {"empty version", "prod,x,,https,y,a.test,/a,null\n", false, "", ""},
        {"host fits its buffer", "prod,x,1.0,https,y," + longHost + ",/a,null\n", true, "1.0",
         nullptr},
        {"host one unit too long", "prod,x,1.0,https,y," + longHost + "h,/a,null\n", false, "", ""},
        {"version one unit too long", "prod,x," + QString(32, u'1') + ",https,y,a,/a,null\n", false,
         "", ""},
        {"scheme-5 field too long", "prod,x,1.0,https,12345678,a,/a,null\n", false, "", ""},
        {"over-long line passed over",
         "prod,x,1.0,https,y,a.test,/a,null," + QString(10'300, u'z') +
             "\nprod,x,4.0,https,y,b.test,/b,null\n",
         true, "4.0", "https://b.test/b"},
        {"over-long ninth field", "prod,x,1.0,https,y,a.test,/a,null," + QString(3000, u'z'), true,
         "1.0", "https://a.test/a"},
        {"over-long field", "prod," + QString(3000, u'x') + ",1.0,https,y,a.test,/a,null\n", false,
         "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LocatorEntry entry;
        // Preset to a nonzero value so the check below shows that the search clears size in every
        // case, whether or not a line matches.
        entry.size = 77;  // reset by the search
        EXPECT_EQ(FindLocatorEntry(c.text, QStringLiteral("Prod"), entry), c.match);
        EXPECT_EQ(entry.version, QString::fromLatin1(c.version));
        if (c.url) {
            EXPECT_EQ(LocatorDownloadUrl(entry), QString::fromLatin1(c.url));
        }
        EXPECT_EQ(entry.size, 0);
    }
}

// ParseLocatorLine checks a single line and lower-cases the text fields it stores, including the
// notice with its inner space.
TEST(LocatorText, FieldsAreStoredLowerCase) {
    LocatorEntry entry;
    ASSERT_TRUE(
        ParseLocatorLine("mxBeacon,Two,2.10.0,HTTPS,Five,Host.Test,/Dir/Setup.DEB,"
                         "Notice /Notes/News.txt\n",
                         QStringLiteral("MXBEACON"), entry));
    EXPECT_EQ(entry.key, "mxbeacon");
    EXPECT_EQ(entry.field2, "two");
    EXPECT_EQ(entry.scheme, LocatorEntry::kHttps);
    EXPECT_EQ(entry.field5, "five");
    EXPECT_EQ(entry.host, "host.test");
    EXPECT_EQ(entry.path, "/dir/setup.deb");
    EXPECT_EQ(entry.notice, "notice /notes/news.txt");
    // Given a path, LocatorDownloadUrl puts it in place of the entry's path and keeps the scheme
    // and host.
    EXPECT_EQ(LocatorDownloadUrl(entry, QStringLiteral("/notes/news.txt")),
              "https://host.test/notes/news.txt");
}

TEST(LocatorText, TextStopsAtItsCapacity) {
    // A matching line placed after the text's capacity is never seen.
    QString text;
    while (text.size() < kLocatorTextUnits - 10) text += QString(100, u'#') + u'\n';
    // The loop leaves the text at least kLocatorTextUnits minus 10 units long, so this 34-unit
    // line ends past the capacity and cannot be read whole.
    text += "prod,x,1.0,https,y,a.test,/a,null\n";
    LocatorEntry entry;
    EXPECT_FALSE(FindLocatorEntry(text, QStringLiteral("prod"), entry));
}

}  // namespace
}  // namespace mxbeacon
