// The per-user .ini file is the user's to edit: any text must read, change and write back
// without a fault, and what is written must read back as what was set.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shared/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using mxbeacon::ProfileFile;
    ProfileFile p =
        ProfileFile::FromText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QString section = QStringLiteral("Preference");
    const QString key = QStringLiteral("Width");
    (void)p.GetInt(section, key, 780);
    (void)p.GetString(QStringLiteral("List"), QStringLiteral("Head1"), QString(), 259);
    p.Set(section, key, QStringLiteral("1024"));
    p.Set(QStringLiteral("List"), QStringLiteral("Head1"), QStringLiteral("MAC:110"));
    const ProfileFile again = ProfileFile::FromText(p.ToText());
    if (again.GetInt(section, key, 0) != 1024) std::abort();
    if (again.Get(QStringLiteral("List"), QStringLiteral("Head1")) != QStringLiteral("MAC:110")) std::abort();
    return 0;
}
