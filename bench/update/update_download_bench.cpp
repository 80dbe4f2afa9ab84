// The update downloads against a local HTTPS server (tests/peers/https_update_server.py with a
// CA made for the run):
//   package    a 16 MiB package with DownloadBytes beside a bare QNetworkAccessManager download
//              of the same URL on the calling thread (readAll at the end); goal: at most 1.5 x.
//   installer  a 200 MiB installer streamed to its file through RunDownload as the update
//              dialog does; goal: peak resident memory grows by less than 16 MiB.
//
// Build: cmake --build --preset default --target bench_update_download
// Run:   build/default/bench/update/bench_update_download [RUNS]   (5 by default; medians)
// Exits non-zero when it cannot measure (a server that does not start, a download that fails or
// arrives incomplete). Not run by ctest.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/update/https_download.h"
#include "bench/support/bench_report.h"
#include "tests/update/https_test_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kPackageBytes = 16 * 1024 * 1024;
constexpr qint64 kInstallerBytes = 200LL * 1024 * 1024;
constexpr double kPackageGoal = 1.5;
constexpr long kRssGoalKiB = 16 * 1024;

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reference: Qt Network as plainly as it is used, trusting the same CA.
qint64 BareDownload(const QString& url, const QString& caFile) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                             QSslCertificate::fromPath(caFile));
    request.setSslConfiguration(config);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 size = reply->error() == QNetworkReply::NoError ? reply->readAll().size() : -1;
    delete reply;
    return size;
}

bool WriteFile(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 4093);
    for (qint64 left = size; left > 0; left -= block.size()) {
        if (f.write(block.constData(), std::min<qint64>(left, block.size())) < 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    mxbeacon::test::HttpsTestServer server;
    if (!server.Started()) return bench::Failed("the local HTTPS server did not start");
    if (!WriteFile(server.Root() + "/package.vxk", kPackageBytes) ||
        !WriteFile(server.Root() + "/installer.deb", kInstallerBytes)) {
        return bench::Failed("the files could not be written");
    }
    const QString caFile = qEnvironmentVariable("MXBEACON_TEST_CA_FILE");

    // Installer first, while the process's peak is still low.
    {
        QTemporaryDir dir;
        QFile file(dir.path() + "/mxBeacon_9.9.9.deb");
        if (!file.open(QIODevice::WriteOnly)) return bench::Failed("no installer file");
        mxbeacon::DownloadRequest request;
        request.url = server.Url("/installer.deb");
        request.needLength = true;
        request.maxLength = mxbeacon::kInstallerDownloadBytes;
        request.sink = [&file](QByteArrayView chunk) {
            return file.write(chunk.data(), chunk.size()) == chunk.size()
                       ? mxbeacon::DownloadRequest::Take::kMore
                       : mxbeacon::DownloadRequest::Take::kFail;
        };
        const long before = PeakRssKiB();
        const auto start = Clock::now();
        const mxbeacon::DownloadOutcome out = mxbeacon::RunDownload(
            request, [](qint64, qint64) {},
            [] {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                return true;
            });
        const double ms = Ms(start);
        const long growth = PeakRssKiB() - before;
        file.close();
        if (!out.ok || file.size() != kInstallerBytes)
            return bench::Failed("the installer download failed or arrived incomplete");
        std::printf("installer 200 MiB to file: %.0f ms\n", ms);
        bench::ReportFigure("update: installer 200 MiB to file, peak memory growth",
                            static_cast<double>(growth) / 1024, "MiB",
                            static_cast<double>(kRssGoalKiB) / 1024, bench::Better::Lower);
    }

    std::vector<double> ours, bare;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        QByteArray data;
        if (!mxbeacon::DownloadBytes(server.Url("/package.vxk"), mxbeacon::kPackageDownloadBytes,
                                     data) ||
            data.size() != kPackageBytes) {
            return bench::Failed("the package download failed");
        }
        ours.push_back(Ms(start));
        start = Clock::now();
        if (BareDownload(server.Url("/package.vxk"), caFile) != kPackageBytes) {
            return bench::Failed("the reference download failed");
        }
        bare.push_back(Ms(start));
    }
    std::printf("package 16 MiB: ours %.1f ms, bare Qt Network %.1f ms\n", Median(ours),
                Median(bare));
    bench::ReportFigure("update: package 16 MiB, ours over bare Qt Network, time",
                        Median(ours) / Median(bare), "x", kPackageGoal, bench::Better::Lower);
    return 0;
}
