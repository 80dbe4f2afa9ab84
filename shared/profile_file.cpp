/*
 * Keeps an ini-style profile as a list of byte lines, each with its own line end, and answers
 * lookups and edits on that list so that writing it back reproduces every untouched byte. The
 * constructor checks the path with stat and then either parses the bytes or marks the profile
 * unreadable with a reason and no lines. Get, GetString and GetInt find the section header, then
 * the key below it, decoding lines only to match names. Set rewrites one line's value or inserts
 * new lines with the file's first line end. Save writes ToText through QSaveFile unless the file
 * was unreadable or there is no path.
 */
#include "shared/profile_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <limits>

namespace mxbeacon {

// A header is a trimmed line that starts with '[' and has a ']' somewhere after it. Its name is
// what lies before the first ']', trimmed, and anything after that bracket is ignored: "  [ Net ]
// x" gives "Net", and "[]" gives an empty name.
std::optional<QString> SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

QString DecodeProfileText(QByteArrayView bytes) {
    // One ill-formed sequence anywhere makes the whole line Latin-1, one character per byte, so
    // every line decodes on its own terms.
    if (!bytes.isValidUtf8()) return QString::fromLatin1(bytes);
    // A U+FEFF at the start is text here, not a mark for the decoder to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

namespace {

const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// The key of a "Key=Value" line, or nothing.
std::optional<QString> KeyName(const QString& line) {
    // Header lines are ruled out first, so "[a=b]" reads as a section and not as the key "[a".
    if (SectionName(line)) return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    return line.left(eq).trimmed();
}

QString ValueOf(const QString& line) {
    // Everything after the first '=' is the value. Quotes are removed only as a matching pair at
    // both ends: "'x'" gives x, while "\"x'" and a lone quote stay as they are.
    QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))))) {
        v = v.mid(1, v.size() - 2);
    }
    return v;
}

bool SameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

}  // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {
    // Built once here because two of the checks below report the same text.
    const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    // Only a regular file is opened: a FIFO or device at the path could block or never end.
    struct stat info {};
    // stat follows a symbolic link, so a link to a regular file passes the check below.
    if (::stat(QFile::encodeName(path_).constData(), &info) != 0) {
        // No file, or no folder for it: the defaults, and a save creates it where it can.
        if (errno != ENOENT && errno != ENOTDIR) {
            MarkUnreadable(QString::fromLocal8Bit(std::strerror(errno)));
        }
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        MarkUnreadable(QStringLiteral("not a regular file"));
        return;
    }
    if (info.st_size > kMaxFileBytes) {
        MarkUnreadable(tooLarge);
        return;
    }
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) {
        MarkUnreadable(file.errorString());
        return;
    }
    // Asking for one byte over the limit catches a file that grew past it after the stat check.
    const QByteArray text = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        MarkUnreadable(file.errorString());
        return;
    }
    if (text.size() > kMaxFileBytes) {
        MarkUnreadable(tooLarge);
        return;
    }
    Parse(text);
    // kRead is set only after a full parse; every early return leaves kMissing or kUnreadable.
    state_ = State::kRead;
}

ProfileFile ProfileFile::FromText(const QByteArray& text) {
    ProfileFile profile;
    // Text over the limit is cut silently here instead of being marked unreadable. The path stays
    // empty, so Save returns false.
    profile.Parse(text.left(kMaxFileBytes));
    profile.state_ = State::kRead;
    return profile;
}

void ProfileFile::MarkUnreadable(const QString& reason) {
    state_ = State::kUnreadable;
    readError_ = reason;
    // With no lines, every Get finds nothing and callers fall back to their defaults.
    lines_.clear();
}

// Splits on '\n' and takes a '\r' just before it into the line end: "a\r\nb" gives ("a", "\r\n")
// and ("b", ""). A final "\n" adds no empty line, and empty text gives no lines. eol_ keeps "\n"
// when no line is terminated.
void ProfileFile::Parse(const QByteArray& text) {
    lines_.clear();
    bool endSeen = false;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype feed = text.indexOf('\n', at);
        Line line;
        if (feed < 0) {
            line.text = text.mid(at);  // the last line has no end
            at = text.size();
        } else {
            // Checking feed > at keeps the look-back inside the current line, so an empty line
            // never reads the previous line's byte.
            const bool crlf = feed > at && text[feed - 1] == '\r';
            line.text = text.mid(at, feed - at - (crlf ? 1 : 0));
            line.end = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
            if (!endSeen) eol_ = line.end;
            endSeen = true;
            at = feed + 1;
        }
        lines_.push_back(std::move(line));
    }
}

QString ProfileFile::LineText(qsizetype index) const {
    QByteArrayView bytes(lines_[index].text);
    // Only the first mark is the file's; a second one belongs to the line and keeps the line
    // from reading as a header, as it did before the file was written back.
    if (index == 0 && bytes.startsWith(kByteOrderMark)) bytes = bytes.sliced(3);
    // Each line is decoded by itself, so one Latin-1 line does not change how the others read.
    return DecodeProfileText(bytes);
}

qsizetype ProfileFile::FindSection(const QString& section) const {
    // The first matching header wins. A later header with the same name is never searched, and
    // every call decodes lines from the top.
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const std::optional<QString> name = SectionName(LineText(i));
        if (name && SameName(*name, section)) return i;
    }
    return -1;
}

qsizetype ProfileFile::FindKey(qsizetype header, const QString& key) const {
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        const QString text = LineText(i);
        // The key search stops at the next header, so a key never matches in the following
        // section.
        if (SectionName(text)) break;
        const std::optional<QString> name = KeyName(text);
        if (name && SameName(*name, key)) return i;
    }
    return -1;
}

void ProfileFile::InsertLine(qsizetype index, const QByteArray& text) {
    Line line{text, eol_};
    // Appending after a last line that has no end gives that line eol_ and hands the missing end
    // to the new line. "[a]\nk=1" plus "j=2" becomes "[a]\nk=1\nj=2", still without a final line
    // end.
    if (index == lines_.size() && !lines_.isEmpty() && lines_.back().end.isEmpty()) {
        // The file ends without a line end and goes on doing so after the new last line.
        lines_.back().end = eol_;
        line.end.clear();
    }
    lines_.insert(index, std::move(line));
}

std::optional<QString> ProfileFile::Get(const QString& section, const QString& key) const {
    const qsizetype header = FindSection(section);
    if (header < 0) return std::nullopt;
    const qsizetype line = FindKey(header, key);
    if (line < 0) return std::nullopt;
    return ValueOf(LineText(line));
}

QString ProfileFile::GetString(const QString& section, const QString& key, const QString& fallback,
                               int maxUnits) const {
    QString value = Get(section, key).value_or(fallback);
    if (value.size() > maxUnits) {
        qsizetype cut = maxUnits;
        // Never keep half of a surrogate pair.
        if (cut > 0 && value[cut - 1].isHighSurrogate()) --cut;
        value.truncate(cut);
    }
    return value;
}

int ProfileFile::GetInt(const QString& section, const QString& key, int fallback) const {
    const std::optional<QString> value = Get(section, key);
    if (!value) return fallback;
    qsizetype i = 0;
    bool negative = false;
    if (i < value->size() &&
        (value->at(i) == QLatin1Char('-') || value->at(i) == QLatin1Char('+'))) {
        negative = value->at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype digits = i;
    long long n = 0;
    while (i < value->size() && value->at(i) >= QLatin1Char('0') &&
           value->at(i) <= QLatin1Char('9')) {
        // Digits stop adding once n passes INT_MAX but are still consumed. n is therefore at most
        // about 21.5e9 and cannot overflow long long: "-3000000000" stops at 3000000000 and clamps
        // to INT_MIN, and "12abc" gives 12.
        if (n <= std::numeric_limits<int>::max()) n = n * 10 + (value->at(i).unicode() - u'0');
        ++i;
    }
    // A sign alone, an empty value or a leading non-digit gives fallback.
    if (i == digits) return fallback;
    if (negative) n = -n;
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

void ProfileFile::Set(const QString& section, const QString& key, const QString& value) {
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype header = FindSection(section);
    // A missing section is appended at the end of the file with its key. Both names are written as
    // given, not in any existing spelling.
    if (header < 0) {
        InsertLine(lines_.size(), (QLatin1Char('[') + section + QLatin1Char(']')).toUtf8());
        InsertLine(lines_.size(), (key + QLatin1Char('=') + clean).toUtf8());
        return;
    }
    const qsizetype line = FindKey(header, key);
    if (line >= 0) {
        // The comparison uses decoded text, so a value that only differed in quotes or encoding
        // keeps its original bytes.
        if (ValueOf(LineText(line)) == clean) return;  // its bytes stay as they are
        QByteArray& text = lines_[line].text;
        // '=' is the same byte in UTF-8 and Latin-1, so the raw prefix, including any spacing
        // before the '=', is kept. Only what followed the '=' is replaced, unquoted.
        text = text.left(text.indexOf('=') + 1) + clean.toUtf8();
        return;
    }
    // After the section's last line that is not blank.
    qsizetype insertAt = header + 1;
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        const QString text = LineText(i);
        if (SectionName(text)) break;
        if (!text.trimmed().isEmpty()) insertAt = i + 1;
    }
    InsertLine(insertAt, (key + QLatin1Char('=') + clean).toUtf8());
}

QByteArray ProfileFile::ToText() const {
    QByteArray out;
    // For a profile parsed and left unedited, this equals the bytes that were read.
    for (const Line& line : lines_) out += line.text + line.end;
    return out;
}

bool ProfileFile::Save() const {
    if (state_ == State::kUnreadable || path_.isEmpty()) return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = ToText();
    if (file.write(text) != text.size()) {
        // On a short write, cancelWriting leaves the old file as it was.
        file.cancelWriting();
        return false;
    }
    // commit replaces the old file only now, so a failure at any earlier step keeps it.
    return file.commit();
}

}  // namespace mxbeacon
