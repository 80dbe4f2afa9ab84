/*
 * Reads the update server's locator text line by line, turns the first line whose key matches into
 * a LocatorEntry, and builds an HTTPS download URL from its host and path. FindLocatorEntry splits
 * the text and hands each line to ParseLocatorLine. That function checks and stores the first
 * eight comma-separated fields in order and clears the entry again on any failure, so callers see
 * either a full match or an empty entry.
 */
#include "app/update/locator_entry.h"

#include <QStringList>
#include <QStringView>

namespace mxbeacon {
namespace {

// Accepts any non-empty run of ASCII digits and dots; any other character, a space or a letter
// included, fails the version field.
bool IsVersionText(QStringView text) {
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        if (!(c.unicode() >= '0' && c.unicode() <= '9') && c != u'.') return false;
    }
    return true;
}

// Fields arrive lower-cased, so "HTTPS" also matches. An unknown word gives kNone without failing
// the line.
int SchemeOf(QStringView word) {
    if (word == u"http") return LocatorEntry::kHttp;
    if (word == u"https") return LocatorEntry::kHttps;
    if (word == u"ftp") return LocatorEntry::kFtp;
    return LocatorEntry::kNone;
}

// Stores `value` when it fits a buffer of `units` (terminator included).
bool Store(QString& field, const QString& value, int units) {
    // units counts a terminator, so kVersionUnits of 32 admits at most 31 units.
    if (value.size() > units - 1) return false;
    field = value;
    return true;
}

}  // namespace

bool ParseLocatorLine(const QString& line, const QString& key, LocatorEntry& entry) {
    entry = LocatorEntry{};
    // At least 7 commas guarantee that fields[0] through fields[7] exist. Any further fields are
    // split but never read.
    if (line.size() > kLocatorLineUnits || line.count(u',') < 7) return false;
    const QString wanted = key.toLower();
    const QStringList fields = line.split(u',');
    for (int i = 0; i < 8; ++i) {
        const QString raw = fields[i];
        // The length limit applies before trimming, so surrounding spaces count toward it.
        if (raw.size() > kLocatorFieldUnits) return false;
        // trimmed also removes the line feed that FindLocatorEntry leaves on the line, which would
        // otherwise end up in the last field.
        const QString field = raw.trimmed().toLower();
        bool ok = true;
        switch (i) {
            case 0:
                ok = field == wanted && Store(entry.key, field, LocatorEntry::kKeyUnits);
                break;
            case 1:
                ok = Store(entry.field2, field, LocatorEntry::kField2Units);
                break;
            case 2:
                ok = IsVersionText(field) &&
                     Store(entry.version, field, LocatorEntry::kVersionUnits);
                break;
            case 3:
                entry.scheme = SchemeOf(field);
                break;
            case 4:
                ok = Store(entry.field5, field, LocatorEntry::kField5Units);
                break;
            case 5:
                ok = Store(entry.host, field, LocatorEntry::kHostUnits);
                break;
            case 6:
                ok = Store(entry.path, field, LocatorEntry::kPathUnits);
                break;
            case 7:
                ok = Store(entry.notice, field, LocatorEntry::kNoticeUnits);
                break;
        }
        if (!ok) {
            entry = LocatorEntry{};
            return false;
        }
    }
    return true;
}

bool FindLocatorEntry(const QString& text, const QString& key, LocatorEntry& entry) {
    entry = LocatorEntry{};
    const QStringView all = QStringView(text).left(kLocatorTextUnits);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(u'\n', start);
        // Example: "ab\ncd" gives "ab\n" (3 units, parsed) and then "cd" (2 units, skipped as too
        // short).
        end = end < 0 ? all.size() : end + 1;  // the LF stays in the line
        const QStringView line = all.mid(start, end - start);
        start = end;
        if (line.size() < 3 || line.size() > kLocatorLineUnits) continue;
        if (ParseLocatorLine(line.toString(), key, entry)) return true;
    }
    entry = LocatorEntry{};
    return false;
}

QString LocatorDownloadUrl(const LocatorEntry& entry, const QString& path) {
    if (entry.scheme != LocatorEntry::kHttp && entry.scheme != LocatorEntry::kHttps) return {};
    return QStringLiteral("https://%1%2").arg(entry.host, path);
}

}  // namespace mxbeacon
