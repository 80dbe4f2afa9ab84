#pragma once
// Downloads of the update dialogs: HTTPS only, the peer's certificate and host name checked
// against the system's trust store, redirects only to HTTPS (at most 5), proxies from the
// environment, status 200 required, and a transfer that makes no progress for 30 s fails.
//
// A download runs on a worker thread of its own. The calling (GUI) thread waits for it without
// dispatching any event unless the caller gives a pump, and hears of each chunk through the
// progress callback, which runs on the calling thread.
//
// Test hook: MXBEACON_TEST_CA_FILE names a PEM file whose certificates are trusted beside the
// system's (it never turns a check off).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

namespace mxbeacon {

inline constexpr qint64 kPackageDownloadBytes = 16 * 1024 * 1024;  // the library's transfer cap
inline constexpr qint64 kInstallerDownloadBytes = 512LL * 1024 * 1024;
inline constexpr qint64 kSignatureDownloadBytes = 1024;
inline constexpr int kDownloadStallMs = 30'000;

// "mxBeacon/2.2.0 (Debian GNU/Linux 12 (bookworm); x86_64)".
QString UpdateUserAgent();

struct DownloadOutcome {
    bool ok = false;
    bool cancelled = false;
    int status = 0;             // HTTP status of the final answer; 0 when none came
    qint64 contentLength = -1;  // -1 without the header
    qint64 received = 0;        // bytes handed to the sink
    QString error;
};

struct DownloadRequest {
    enum class Take { kMore, kEnough, kFail };
    QString url;
    bool needLength = false;  // no Content-Length fails
    qint64 maxLength = -1;    // a larger Content-Length fails before anything is read
    // Called on the worker thread with each chunk, never more than Content-Length in all;
    // kEnough ends the download as a success.
    std::function<Take(QByteArrayView chunk)> sink;
};

// Runs on the calling thread's behalf. `progress` (calling thread) after chunks; `pump`
// (calling thread) between short waits, returning false to cancel.
DownloadOutcome RunDownload(const DownloadRequest& request,
                            const std::function<void(qint64 received, qint64 total)>& progress = {},
                            const std::function<bool()>& pump = {});

// A whole UTF-8 text, decoded with one decoder across chunks, stopped at `capacity` units.
bool DownloadText(const QString& url, QString& text, int capacity);

// A body of exactly its Content-Length (1 .. maxBytes) into `data`; `data` is empty on failure.
bool DownloadBytes(const QString& url, qint64 maxBytes, QByteArray& data,
                   const std::function<void(qint64 received, qint64 total)>& progress = {});

// Tests: a shorter time without progress, for as long as the object lives.
class ScopedDownloadStallTime {
  public:
    explicit ScopedDownloadStallTime(int ms);
    ~ScopedDownloadStallTime();
    ScopedDownloadStallTime(const ScopedDownloadStallTime&) = delete;
    ScopedDownloadStallTime& operator=(const ScopedDownloadStallTime&) = delete;

  private:
    int previous_;
};

}  // namespace mxbeacon
