#pragma once
// The update server's resource locator file: one line per offered download,
//   key, field2, version, scheme, field5, host, path, notice[, anything further]
// matched by key without regard to case. Every field is kept in lower case.

#include <QString>

namespace mxbeacon {

struct LocatorEntry {
    // Capacities in UTF-16 units, the terminator of the original buffers included: a field
    // that does not fit leaves the line without a match (a cut host or path would name
    // another URL).
    static constexpr int kKeyUnits = 256;
    static constexpr int kField2Units = 256;
    static constexpr int kVersionUnits = 32;
    static constexpr int kField5Units = 8;
    static constexpr int kHostUnits = 256;
    static constexpr int kPathUnits = 256;
    static constexpr int kNoticeUnits = 128;

    enum Scheme { kNone = 0, kHttp = 1, kHttps = 2, kFtp = 3 };

    QString key;
    QString field2;   // kept, not used
    QString version;  // digits and dots only
    int scheme = kNone;
    QString field5;  // kept, not used
    QString host;
    QString path;
    qint64 size = 0;  // not from the line: Content-Length of the owner's last download
    QString notice;   // "null" or "notice <path>"
};

// The whole downloaded text stops after this many units; a line after this many (LF included).
inline constexpr int kLocatorTextUnits = 524'287;
inline constexpr int kLocatorLineUnits = 10'239;
// A field longer than this leaves the line without a match.
inline constexpr int kLocatorFieldUnits = 2'047;

// One line against `key`; `entry` is reset first and holds the line's fields on a match.
bool ParseLocatorLine(const QString& line, const QString& key, LocatorEntry& entry);

// The first matching line of a locator text: lines end after a line feed or at the end of the
// text; lines shorter than 3 units (LF included) and lines longer than kLocatorLineUnits are
// passed over.
bool FindLocatorEntry(const QString& text, const QString& key, LocatorEntry& entry);

// The download URL of an entry: "http" and "https" lines are both fetched over HTTPS (a plain
// HTTP download could be swapped on the way); "ftp" and unknown words give no URL.
QString LocatorDownloadUrl(const LocatorEntry& entry, const QString& path);
inline QString LocatorDownloadUrl(const LocatorEntry& entry) {
    return LocatorDownloadUrl(entry, entry.path);
}

}  // namespace mxbeacon
