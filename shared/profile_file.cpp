#include "shared/profile_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <limits>

namespace mxbeacon {

std::optional<QString> SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

namespace {

// The key of a "Key=Value" line, or nothing.
std::optional<QString> KeyName(const QString& line) {
    if (SectionName(line)) return std::nullopt;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    return line.left(eq).trimmed();
}

QString ValueOf(const QString& line) {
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
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly)) return;
    if (file.size() > kMaxFileBytes) {
        tooLarge_ = true;
        return;
    }
    Parse(file.read(kMaxFileBytes));
}

ProfileFile ProfileFile::FromText(const QByteArray& text) {
    ProfileFile profile;
    profile.Parse(text.left(kMaxFileBytes));
    return profile;
}

void ProfileFile::Parse(const QByteArray& raw) {
    QByteArray text = raw;
    if (text.startsWith("\xEF\xBB\xBF")) {
        bom_ = true;
        text.remove(0, 3);
    }
    if (text.contains("\r\n")) eol_ = QStringLiteral("\r\n");
    // Only the first mark is the file's; a decoder that dropped a second one would read the
    // line behind it differently after the file is written back.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString all = decode(text);
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = all.split(QLatin1Char('\n'));
    if (!lines_.isEmpty() && lines_.back().isEmpty()) lines_.removeLast();
}

qsizetype ProfileFile::FindSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const std::optional<QString> name = SectionName(lines_[i]);
        if (name && SameName(*name, section)) return i;
    }
    return -1;
}

qsizetype ProfileFile::FindKey(qsizetype header, const QString& key) const {
    for (qsizetype i = header + 1; i < lines_.size(); ++i) {
        if (SectionName(lines_[i])) break;
        const std::optional<QString> name = KeyName(lines_[i]);
        if (name && SameName(*name, key)) return i;
    }
    return -1;
}

std::optional<QString> ProfileFile::Get(const QString& section, const QString& key) const {
    const qsizetype header = FindSection(section);
    if (header < 0) return std::nullopt;
    const qsizetype line = FindKey(header, key);
    if (line < 0) return std::nullopt;
    return ValueOf(lines_[line]);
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
        if (n <= std::numeric_limits<int>::max()) n = n * 10 + (value->at(i).unicode() - u'0');
        ++i;
    }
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
    qsizetype header = FindSection(section);
    if (header < 0) {
        lines_ << QLatin1Char('[') + section + QLatin1Char(']');
        lines_ << key + QLatin1Char('=') + clean;
        return;
    }
    const qsizetype line = FindKey(header, key);
    if (line >= 0) {
        const QString existing = lines_[line].left(lines_[line].indexOf(QLatin1Char('=')));
        lines_[line] = existing + QLatin1Char('=') + clean;
        return;
    }
    // After the section's last line that is not blank.
    qsizetype insertAt = header + 1;
    for (qsizetype i = header + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
        if (!lines_[i].trimmed().isEmpty()) insertAt = i + 1;
    }
    lines_.insert(insertAt, key + QLatin1Char('=') + clean);
}

QByteArray ProfileFile::ToText() const {
    QByteArray out;
    if (bom_) out += "\xEF\xBB\xBF";
    for (const QString& line : lines_) out += (line + eol_).toUtf8();
    return out;
}

bool ProfileFile::Save() const {
    if (tooLarge_ || path_.isEmpty()) return false;
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = ToText();
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace mxbeacon
