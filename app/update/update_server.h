#pragma once
// Where the update dialogs look for the resource locator file: the preferences' [Online] Path
// when set, else the two update hosts given at configure time (-DMXBEACON_UPDATE_HOST1/2),
// first the one, then the other. A build without hosts uses only the Path.

#include <QString>
#include <QStringList>

#include "app/update/locator_entry.h"

namespace mxbeacon {

QStringList UpdateHosts();
// The locator URLs to try in order for an [Online] Path (possibly empty).
QStringList LocatorUrls(const QString& onlinePath);

// The first of `urls` whose text has a line for `key`: `entry` holds it and `downloadUrl`
// is made from it (empty for schemes that give none). False when no URL gave a match.
bool FetchLocatorEntry(const QStringList& urls, const QString& key, LocatorEntry& entry,
                       QString& downloadUrl);

// Tests: other update hosts for as long as the object lives.
class ScopedUpdateHosts {
  public:
    explicit ScopedUpdateHosts(QStringList hosts);
    ~ScopedUpdateHosts();
    ScopedUpdateHosts(const ScopedUpdateHosts&) = delete;
    ScopedUpdateHosts& operator=(const ScopedUpdateHosts&) = delete;

  private:
    QStringList previous_;
};

}  // namespace mxbeacon
