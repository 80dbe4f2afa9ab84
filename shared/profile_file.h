#pragma once
// A per-user profile file in the classic .ini form: "[Section]" lines and "Key=Value" lines.
// Section and key names match without regard to case; values are read trimmed, without
// enclosing quotes. Saving changes only the lines of the keys that were set and keeps every
// other line (comments, unknown keys and sections) where it was.

#include <QString>
#include <QStringList>
#include <optional>

namespace mxbeacon {

class ProfileFile {
  public:
    // Files above this size are not read (the profile then reads as empty) and never
    // overwritten.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    // Reads the file; a missing or unreadable file is an empty profile.
    explicit ProfileFile(QString path);
    // A profile from text, for checking the parser without a file.
    static ProfileFile FromText(const QByteArray& text);

    std::optional<QString> Get(const QString& section, const QString& key) const;
    // The value, or `fallback` when the key is missing; at most `maxUnits` UTF-16 units.
    QString GetString(const QString& section, const QString& key, const QString& fallback,
                      int maxUnits) const;
    // The decimal value (leading sign and digits; anything after them is ignored), or `fallback`
    // when the key is missing or does not start with a number.
    int GetInt(const QString& section, const QString& key, int fallback) const;

    // Line breaks in a value are written as spaces, so a value cannot add lines.
    void Set(const QString& section, const QString& key, const QString& value);
    // Writes the whole file at once (a new file, then renamed over the old one); false when it
    // could not be written, in which case the old file is untouched.
    bool Save() const;

    QByteArray ToText() const;

  private:
    ProfileFile() = default;
    void Parse(const QByteArray& text);
    // Index of the section's header line, or -1.
    qsizetype FindSection(const QString& section) const;
    // Index of the key's line within the section starting at `header`, or -1.
    qsizetype FindKey(qsizetype header, const QString& key) const;

    QString path_;
    QStringList lines_;
    QString eol_ = QStringLiteral("\n");
    bool bom_ = false;
    bool tooLarge_ = false;
};

// A section header line gives its name; other lines give nothing.
std::optional<QString> SectionName(const QString& line);

}  // namespace mxbeacon
