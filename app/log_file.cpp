/*
 * Creates or empties console capture files, appends UTF-8 text to them with one open per text, and
 * builds file-name parts from the clock and from device-given names.
 */
#include "app/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/ui/clock.h"

namespace mxbeacon {

bool CreateCaptureFile(QString& destination, const QString& path) {
    QFile file(path);
    // An empty path fails without touching the file system, yet destination still takes it; QFile
    // closes the file on return.
    const bool created = !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    destination = path;
    return created;
}

std::uint32_t AppendToFile(const QString& path, const QString& text) {
    if (path.isEmpty()) return 0;
    // Opened, appended and closed for every text, so the file is whole at any moment; plain
    // calls keep that to four system calls.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    const QByteArray bytes = text.toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // An interrupted write is retried, a short write goes on from where it stopped, and an
        // error or a zero ends the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    struct stat st {};
    // Only a fully written text reports a size; a partial append returns 0 while its written bytes
    // stay in the file.
    const bool ok = done == bytes.size() && ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok ? static_cast<std::uint32_t>(st.st_size) : 0;
}

QString MakeTimeStampName() {
    return platform::LocalDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString SafeFileNamePart(const QString& name) {
    QString out = name;
    bool leading = true;
    for (QChar& c : out) {
        const bool dot = c == QLatin1Char('.');
        // Example: "..a/b" gives "__a_b", while "a.b" is kept because its dot is not leading.
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control || (leading && dot)) {
            c = QLatin1Char('_');
        }
        // leading stays true only across dots, so every dot in an opening run is replaced.
        if (!dot) leading = false;
    }
    return out;
}

}  // namespace mxbeacon
