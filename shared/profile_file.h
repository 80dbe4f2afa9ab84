#pragma once
// A per-user profile file in the classic .ini form: "[Section]" lines and "Key=Value" lines.
// Section and key names match without regard to case; values are read trimmed, without
// enclosing quotes. The file is kept as bytes: saving changes only the lines of the keys whose
// value was set to something else and keeps every other byte (comments, unknown keys and
// sections in any encoding, line ends, a missing final line end) where it was.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace mxbeacon {

class ProfileFile {
  public:
    // Files above this size are not read and never overwritten.
    static constexpr qint64 kMaxFileBytes = 1 << 20;

    enum class State {
        kMissing,     // no file (yet): an empty profile, which Save creates
        kRead,        // read whole
        kUnreadable,  // there, but not read (see ReadError): an empty profile that Save refuses
    };

    explicit ProfileFile(QString path);
    // A profile from text, for checking the parser without a file.
    static ProfileFile FromText(const QByteArray& text);

    State state() const { return state_; }
    // Why an unreadable file was not read.
    const QString& ReadError() const { return readError_; }

    // Lines read as UTF-8 where they are UTF-8, else as Latin-1 (DecodeProfileText), so that
    // nothing is lost and writing back what was read leaves the line as it was.
    std::optional<QString> Get(const QString& section, const QString& key) const;
    // The value, or `fallback` when the key is missing; at most `maxUnits` UTF-16 units.
    QString GetString(const QString& section, const QString& key, const QString& fallback,
                      int maxUnits) const;
    // The decimal value (leading sign and digits; anything after them is ignored), or `fallback`
    // when the key is missing or does not start with a number.
    int GetInt(const QString& section, const QString& key, int fallback) const;

    // Line breaks in a value are written as spaces, so a value cannot add lines. A key that
    // already reads as `value` keeps its line as it is; a changed one keeps everything up to its
    // '=' and gets the value as UTF-8.
    void Set(const QString& section, const QString& key, const QString& value);
    // Writes the whole file at once (a new file, then renamed over the old one); false when it
    // could not be written or was not read (State::kUnreadable), in which case the old file is
    // untouched.
    bool Save() const;

    QByteArray ToText() const;

  private:
    struct Line {
        QByteArray text;  // without its end
        QByteArray end;   // "\n", "\r\n", or empty for a last line without one
    };

    ProfileFile() = default;
    void Parse(const QByteArray& text);
    void MarkUnreadable(const QString& reason);
    // The line as text for matching names (the file's byte-order mark left out).
    QString LineText(qsizetype index) const;
    // Index of the section's header line, or -1.
    qsizetype FindSection(const QString& section) const;
    // Index of the key's line within the section starting at `header`, or -1.
    qsizetype FindKey(qsizetype header, const QString& key) const;
    // A new line before `index` (at the end when it equals the line count).
    void InsertLine(qsizetype index, const QByteArray& text);

    QString path_;
    QList<Line> lines_;
    QByteArray eol_ = QByteArrayLiteral("\n");  // the file's first line end, for new lines
    State state_ = State::kMissing;
    QString readError_;
};

// A section header line gives its name; other lines give nothing.
std::optional<QString> SectionName(const QString& line);

// Bytes as text: UTF-8 when they are well-formed UTF-8 throughout, else every byte as its
// Latin-1 character (so that no byte is lost, and the text encodes back to the same bytes).
QString DecodeProfileText(QByteArrayView bytes);

}  // namespace mxbeacon
