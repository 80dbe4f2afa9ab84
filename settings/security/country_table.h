#pragma once
// The countries a certificate subject can name: ISO 3166-1 alpha-2 codes with English short
// names, in code order. The certificate form lists the names and turns the chosen one back into
// its code.

#include <QString>
#include <vector>

namespace mxbeacon {

struct CountryEntry {
    QString code;  // two upper-case letters
    QString name;
};

using CountryTable = std::vector<CountryEntry>;

// Fills `table` (emptied first) with the 242 entries in code order and returns it.
CountryTable& BuildCountryTable(CountryTable& table);
void AddCountry(CountryTable& table, const QString& code, const QString& name);
void FreeCountryTable(CountryTable& table);

// The code of the entry whose name equals `name` exactly (case-sensitive, whole text), or
// "Unknown".
QString CountryCodeFromName(const CountryTable& table, const QString& name);

}  // namespace mxbeacon
