#include "app/log_file.h"

#include <QFile>

#include "platform/ui/clock.h"

namespace mxbeacon {

bool CreateCaptureFile(QString& destination, const QString& path) {
    QFile file(path);
    const bool created = !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    destination = path;
    return created;
}

std::uint32_t AppendToFile(const QString& path, const QString& text) {
    if (path.isEmpty()) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return 0;
    const QByteArray bytes = text.toUtf8();
    if (!file.seek(file.size()) || file.write(bytes) != bytes.size()) return 0;
    file.flush();
    return static_cast<std::uint32_t>(file.size());
}

QString MakeTimeStampName() {
    return platform::LocalDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString SafeFileNamePart(const QString& name) {
    QString out = name;
    bool leading = true;
    for (QChar& c : out) {
        const bool dot = c == QLatin1Char('.');
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control || (leading && dot)) {
            c = QLatin1Char('_');
        }
        if (!dot) leading = false;
    }
    return out;
}

}  // namespace mxbeacon
