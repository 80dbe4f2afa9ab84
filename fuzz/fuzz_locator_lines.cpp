// A locator file comes from the network: whatever it holds, a match keeps every field within its
// capacity and in lower case, the version is digits and dots, and any URL made is an https one.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/update/locator_entry.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Fits(const QString& field, int units) {
    return field.size() <= units - 1 && field == field.toLower() && field == field.trimmed();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using mxbeacon::LocatorEntry;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    LocatorEntry entry;
    if (!mxbeacon::FindLocatorEntry(text, QStringLiteral("Prod"), entry)) {
        Check(entry.key.isEmpty() && entry.version.isEmpty() && entry.host.isEmpty());
        return 0;
    }
    Check(entry.key == QStringLiteral("prod"));
    Check(Fits(entry.field2, LocatorEntry::kField2Units));
    Check(Fits(entry.version, LocatorEntry::kVersionUnits) && !entry.version.isEmpty());
    for (QChar c : entry.version) Check(c.isDigit() || c == u'.');
    Check(entry.scheme >= LocatorEntry::kNone && entry.scheme <= LocatorEntry::kFtp);
    Check(Fits(entry.field5, LocatorEntry::kField5Units));
    Check(Fits(entry.host, LocatorEntry::kHostUnits));
    Check(Fits(entry.path, LocatorEntry::kPathUnits));
    Check(Fits(entry.notice, LocatorEntry::kNoticeUnits));
    const QString url = mxbeacon::LocatorDownloadUrl(entry);
    Check(url.isEmpty() || url.startsWith(QStringLiteral("https://")));
    return 0;
}
