// The country table of the certificate form.

#include "settings/security/country_table.h"

#include <gtest/gtest.h>

#include <set>

namespace mxbeacon {
namespace {

// Lookups match the whole name exactly: a lowercase spelling, a trailing space, a partial name,
// the empty string and a name not in the table all give "Unknown".
TEST(CountryTable, NamesGiveTheirCodesExactly) {
    CountryTable table;
    BuildCountryTable(table);
    const struct {
        const char* name;
        const char* code;
    } cases[] = {
        {"Korea, Republic of", "KR"},
        {"Korea, Democratic People's Republic of", "KP"},
        {"Netherlands Antilles", "AN"},
        {"Cote d'Ivoire", "CI"},
        {"korea, republic of", "Unknown"},
        {"Korea, Republic of ", "Unknown"},
        {"Korea", "Unknown"},
        {"", "Unknown"},
        {"South Sudan", "Unknown"},
    };
    for (const auto& c : cases) {
        // Streaming c.name names the failing case, since every case runs in the same loop.
        EXPECT_EQ(CountryCodeFromName(table, QString::fromLatin1(c.name)), QLatin1String(c.code))
            << c.name;
    }
}

TEST(CountryTable, CodeOrderWithUniqueCodesAndNames) {
    CountryTable table;
    BuildCountryTable(table);
    ASSERT_EQ(table.size(), 242u);
    EXPECT_EQ(table.front().code, "AD");
    EXPECT_EQ(table.front().name, "Andorra");
    EXPECT_EQ(table.back().code, "ZW");
    EXPECT_EQ(table.back().name, "Zimbabwe");

    std::set<QString> codes, names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const CountryEntry& e = table[i];
        ASSERT_EQ(e.code.size(), 2) << e.name.toStdString();
        EXPECT_EQ(e.code, e.code.toUpper());
        if (i > 0) {
            EXPECT_LT(table[i - 1].code, e.code);
        }
        EXPECT_TRUE(codes.insert(e.code).second) << e.code.toStdString();
        EXPECT_TRUE(names.insert(e.name).second) << e.name.toStdString();
        // Every name must be plain ASCII, so a lookup built with QString::fromLatin1 can match it.
        for (QChar ch : e.name) EXPECT_LT(ch.unicode(), 0x80) << e.name.toStdString();
    }
    EXPECT_TRUE(codes.count(QStringLiteral("AN")));
    // AN is present while these codes are absent, so lookups of those countries give "Unknown", as
    // South Sudan does above.
    for (const char* absent : {"BL", "BQ", "CW", "MF", "SS", "SX", "TF", "UM"}) {
        EXPECT_FALSE(codes.count(QString::fromLatin1(absent))) << absent;
    }
}

TEST(CountryTable, BuildingAgainStartsOverAndFreeEmpties) {
    CountryTable table;
    // AddCountry works on an empty table before it is built, which gives the later checks
    // something to lose.
    AddCountry(table, QStringLiteral("XX"), QStringLiteral("Nowhere"));
    EXPECT_EQ(CountryCodeFromName(table, QStringLiteral("Nowhere")), "XX");
    // BuildCountryTable replaces what the table held rather than adding to it: the size is 242,
    // not 243, and "Nowhere" no longer resolves.
    BuildCountryTable(table);
    EXPECT_EQ(table.size(), 242u);
    EXPECT_EQ(CountryCodeFromName(table, QStringLiteral("Nowhere")), "Unknown");
    // After FreeCountryTable the table is empty, and a lookup of a real name gives "Unknown"
    // instead of failing.
    FreeCountryTable(table);
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(CountryCodeFromName(table, QStringLiteral("Korea, Republic of")), "Unknown");
}

}  // namespace
}  // namespace mxbeacon
