/*
 * Downloads https content on a worker thread while the calling thread waits and reports progress.
 * RunDownload starts Work, which has its own network manager and event loop and feeds the body to
 * request.sink in chunks. Work publishes the received count and total into a Shared block under
 * its mutex and wakes the waiter through its condition variable. The caller's pump returning false
 * sets the cancel flag, which Work polls. DownloadText and DownloadBytes are thin sinks over
 * RunDownload, and ScopedDownloadStallTime swaps the stall time used by later requests.
 */
#include "app/update/https_download.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "shared/app_settings.h"

namespace mxbeacon {
namespace {

// Atomic because it is set on the caller's side and read by each worker when building its request.
std::atomic<int> g_stallMs{kDownloadStallMs};
constexpr qint64 kReadBufferBytes = 256 * 1024;

// http_proxy, https_proxy and no_proxy, as the rest of the desktop uses them.
class EnvironmentProxies : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

QSslConfiguration TrustConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    QList<QSslCertificate> trusted = QSslConfiguration::systemCaCertificates();
    // When set, this variable names a PEM file whose certificates are trusted in addition to the
    // system's.
    const QString extra = qEnvironmentVariable("MXBEACON_TEST_CA_FILE");
    if (!extra.isEmpty()) {
        trusted += QSslCertificate::fromPath(extra, QSsl::Pem,
                                             QSslCertificate::PatternSyntax::FixedString);
    }
    config.setCaCertificates(trusted);
    return config;
}

// What the worker and the waiting thread share.
struct Shared {
    // The mutex guards received, total, done and outcome; cancel is atomic and is read without it.
    std::mutex mutex;
    std::condition_variable changed;
    qint64 received = 0;
    qint64 total = -1;
    bool done = false;
    std::atomic<bool> cancel{false};
    DownloadOutcome outcome;
};

void Work(Shared& shared, const DownloadRequest& request) {
    DownloadOutcome out;
    QNetworkAccessManager manager;
    manager.setProxyFactory(new EnvironmentProxies);
    // This policy refuses redirects that would go from https to plain http.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkRequest req{QUrl(request.url)};
    req.setHeader(QNetworkRequest::UserAgentHeader, UpdateUserAgent());
    req.setMaximumRedirectsAllowed(5);
    // The transfer is aborted when no data moves for this many milliseconds.
    req.setTransferTimeout(g_stallMs.load());
    req.setSslConfiguration(TrustConfiguration());
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = manager.get(req);
    // Caps how much Qt buffers ahead of the sink.
    reply->setReadBufferSize(kReadBufferBytes);

    bool failed = false;
    bool enough = false;
    qint64 limit = -1;  // bytes the sink may still get in all
    auto fail = [&](const QString& why) {
        // The first failure wins, and a download that already has enough is never turned into a
        // failure.
        if (failed || enough) return;
        failed = true;
        out.error = why;
        // Not from inside the reply's own signal: the manager reports the abort once it is out.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    auto publish = [&] {
        {
            std::lock_guard lock(shared.mutex);
            shared.received = out.received;
            shared.total = out.contentLength;
        }
        shared.changed.notify_all();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Redirect statuses are skipped because the final response sends its own metadata later.
        if (status >= 300 && status < 400) return;  // followed by the manager
        out.status = status;
        if (status != 200) return fail(QStringLiteral("HTTP status %1").arg(status));
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) out.contentLength = length.toLongLong();
        // With needLength set, a missing or zero Content-Length fails before any body is read.
        if (request.needLength && out.contentLength <= 0) {
            return fail(QStringLiteral("no Content-Length"));
        }
        if (request.maxLength >= 0 && out.contentLength > request.maxLength) {
            return fail(QStringLiteral("Content-Length %1 over %2")
                            .arg(out.contentLength)
                            .arg(request.maxLength));
        }
        // Without a Content-Length header, limit takes whatever contentLength already held.
        limit = out.contentLength;
        publish();
    });
    auto drain = [&] {
        while (!failed && !enough && reply->bytesAvailable() > 0) {
            // Body bytes that arrive before a 200 status are rejected.
            if (out.status != 200) return fail(QStringLiteral("body before a status"));
            qint64 want = reply->bytesAvailable();
            // With limit 1000, 900 received and 300 available, only 100 are read and the rest is
            // left.
            if (limit >= 0) want = std::min(want, limit - out.received);
            if (want <= 0) return;  // never more than announced
            const QByteArray chunk = reply->read(std::min(want, kReadBufferBytes));
            if (chunk.isEmpty()) return;
            const auto take = request.sink(QByteArrayView(chunk));
            // The chunk is counted even when the sink rejects it.
            out.received += chunk.size();
            if (take == DownloadRequest::Take::kFail) return fail(QStringLiteral("not stored"));
            if (take == DownloadRequest::Take::kEnough) {
                enough = true;
                // Stopping early is queued like a failure; the abort's error is later ignored
                // because enough is set.
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
            }
            publish();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelCheck;
    cancelCheck.setInterval(20);
    // Every 20 ms the caller's cancel flag is checked; it fails the download once with
    // "cancelled".
    QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&] {
        if (shared.cancel.load() && !out.cancelled) {
            out.cancelled = true;
            fail(QStringLiteral("cancelled"));
        }
    });
    cancelCheck.start();
    // A reply that has already finished would never emit finished again, so the loop is skipped.
    if (!reply->isFinished()) loop.exec();
    // Reads whatever is still buffered after finished was emitted.
    drain();

    if (!failed && !enough) {
        // A network error is checked first, then a missing status, then a length mismatch:
        // Content-Length 500 with 480 received gives "short body".
        if (reply->error() != QNetworkReply::NoError) {
            failed = true;
            out.error = reply->errorString();
        } else if (out.status != 200) {
            failed = true;
            out.error = QStringLiteral("no answer");
        } else if (out.contentLength >= 0 && out.received != out.contentLength) {
            failed = true;
            out.error = QStringLiteral("short body");
        }
    }
    out.ok = !failed;
    delete reply;
    std::lock_guard lock(shared.mutex);
    // The outcome and done are set together under the lock, so the waiter never sees done without
    // the outcome.
    shared.outcome = out;
    shared.received = out.received;
    shared.done = true;
    shared.changed.notify_all();
}

}  // namespace

QString UpdateUserAgent() {
    return QStringLiteral("mxBeacon/%1 (%2; %3)")
        .arg(g_appVersionText, g_osNameText, QSysInfo::currentCpuArchitecture());
}

DownloadOutcome RunDownload(const DownloadRequest& request,
                            const std::function<void(qint64, qint64)>& progress,
                            const std::function<bool()>& pump) {
    // Any scheme other than https is refused before a thread is started.
    if (QUrl(request.url).scheme() != QLatin1String("https")) {
        DownloadOutcome refused;
        refused.error = QStringLiteral("not an https URL");
        return refused;
    }
    auto shared = std::make_shared<Shared>();
    // Shared is held through a shared pointer captured by the thread's lambda, as is a copy of the
    // request.
    std::unique_ptr<QThread> worker(QThread::create([shared, request] { Work(*shared, request); }));
    worker->start();
    qint64 shown = 0;
    for (;;) {
        std::unique_lock lock(shared->mutex);
        // With a pump the wait is 1 ms so the caller's events keep moving; without one it is 200
        // ms.
        const auto wait = pump ? std::chrono::milliseconds(1) : std::chrono::milliseconds(200);
        shared->changed.wait_for(lock, wait,
                                 [&] { return shared->done || shared->received != shown; });
        const bool done = shared->done;
        const qint64 received = shared->received;
        const qint64 total = shared->total;
        lock.unlock();
        // Progress is reported only when the count changes, and outside the lock so the worker is
        // not held up.
        if (received != shown) {
            shown = received;
            if (progress) progress(received, total);
        }
        if (done) break;
        // Cancelling only sets the flag; the loop goes on until the worker reports done.
        if (pump && !pump()) shared->cancel = true;
    }
    // The thread is joined before its outcome is read.
    worker->wait();
    return shared->outcome;
}

bool DownloadText(const QString& url, QString& text, int capacity) {
    text.clear();
    // The decoder keeps its state between chunks, so a UTF-8 sequence split across two chunks
    // still decodes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    DownloadRequest request;
    request.url = url;
    request.sink = [&](QByteArrayView chunk) {
        text += decoder.decode(chunk);
        if (text.size() < capacity) return DownloadRequest::Take::kMore;
        // With capacity 100 and 130 characters after a chunk, the text is cut to 100 and the
        // download ends early as a success.
        text.truncate(capacity);
        return DownloadRequest::Take::kEnough;
    };
    const DownloadOutcome out = RunDownload(request);
    if (!out.ok) text.clear();
    return out.ok;
}

bool DownloadBytes(const QString& url, qint64 maxBytes, QByteArray& data,
                   const std::function<void(qint64, qint64)>& progress) {
    data.clear();
    DownloadRequest request;
    request.url = url;
    // Needing a Content-Length lets a body over maxBytes be refused before any of it is read.
    request.needLength = true;
    request.maxLength = maxBytes;
    request.sink = [&](QByteArrayView chunk) {
        data.append(chunk);
        return DownloadRequest::Take::kMore;
    };
    const DownloadOutcome out = RunDownload(request, progress);
    if (!out.ok) data.clear();
    return out.ok;
}

// Holds the earlier stall time and puts it back on destruction; only requests built during its
// life use the new value.
ScopedDownloadStallTime::ScopedDownloadStallTime(int ms) : previous_(g_stallMs.exchange(ms)) {}
ScopedDownloadStallTime::~ScopedDownloadStallTime() {
    g_stallMs = previous_;
}

}  // namespace mxbeacon
