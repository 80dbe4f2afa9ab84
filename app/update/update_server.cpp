/*
 * Picks the locator URLs to try, either the preferences' path or the configured hosts, and
 * downloads them in order until one holds a line for the wanted key. The host list sits in one
 * function-local static, which ScopedUpdateHosts replaces for as long as it lives.
 */
#include "app/update/update_server.h"

#include "app/update/https_download.h"

#ifndef MXBEACON_UPDATE_HOST1
#define MXBEACON_UPDATE_HOST1 ""
#endif
#ifndef MXBEACON_UPDATE_HOST2
#define MXBEACON_UPDATE_HOST2 ""
#endif

namespace mxbeacon {
namespace {

QStringList ConfiguredHosts() {
    QStringList hosts;
    for (const char* h : {MXBEACON_UPDATE_HOST1, MXBEACON_UPDATE_HOST2}) {
        // A host macro left empty is dropped, so a build lists zero, one or two hosts.
        if (*h != '\0') hosts << QString::fromUtf8(h);
    }
    return hosts;
}

QStringList& Hosts() {
    static QStringList hosts = ConfiguredHosts();
    return hosts;
}

}  // namespace

QStringList UpdateHosts() {
    return Hosts();
}

QStringList LocatorUrls(const QString& onlinePath) {
    // A set path replaces the hosts entirely; no host is tried alongside it.
    if (!onlinePath.isEmpty()) return {onlinePath};
    QStringList urls;
    for (const QString& host : Hosts()) {
        urls << QStringLiteral("https://%1/vexor_resource_locator.txt").arg(host);
    }
    return urls;
}

bool FetchLocatorEntry(const QStringList& urls, const QString& key, LocatorEntry& entry,
                       QString& downloadUrl) {
    entry = LocatorEntry{};
    downloadUrl.clear();
    for (const QString& url : urls) {
        QString text;
        // A failed download, or a text without the key, moves on to the next URL. An ftp match
        // still returns true, with an empty downloadUrl.
        if (!DownloadText(url, text, kLocatorTextUnits)) continue;
        if (FindLocatorEntry(text, key, entry)) {
            downloadUrl = LocatorDownloadUrl(entry);
            return true;
        }
    }
    return false;
}

ScopedUpdateHosts::ScopedUpdateHosts(QStringList hosts) : previous_(Hosts()) {
    Hosts() = std::move(hosts);
}
ScopedUpdateHosts::~ScopedUpdateHosts() {
    Hosts() = previous_;
}

}  // namespace mxbeacon
