/*
 * Reads the kernel version text into major and minor numbers and records the system's display name
 * when the version could be read.
 */
#include "app/os_version.h"

#include <QRegularExpression>
#include <QSysInfo>

#include "shared/app_settings.h"

namespace mxbeacon {

bool ParseKernelVersion(const QString& text, int& major, int& minor) {
    // Anchored at the start: "5.15.0-generic" gives 5 and 15, but "v5.15" does not match.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return false;
    bool okMajor = false;
    bool okMinor = false;
    const int a = m.captured(1).toInt(&okMajor);
    const int b = m.captured(2).toInt(&okMinor);
    // toInt also fails on digit runs too large for an int.
    if (!okMajor || !okMinor) return false;
    major = a;
    minor = b;
    return true;
}

int DetectSystemVersion(int& major, int& minor) {
    if (!ParseKernelVersion(QSysInfo::kernelVersion(), major, minor)) return 0;
    const QString name = QSysInfo::prettyProductName();
    // An empty product name leaves the earlier g_osNameText in place.
    if (!name.isEmpty()) g_osNameText = name;
    return 1;
}

}  // namespace mxbeacon
