// The Local page with 1,000 answers (run_search_pages_bench.sh starts the devices in a network
// namespace): from NetworkSearch's return to the filled list painted, and a sort click over the
// 1,000 rows to the list painted again, each against its 100 ms goal. Beside them the same work
// done the fastest plain way: records sorted with std::sort and rows added to a bare tree widget
// in one batch. Every device must have exactly one row.
#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/dlg_local.h"
#include "bench/support/bench_report.h"
#include "platform/ui/resources.h"
#include "res/program_resources.h"
#include "shared/app_settings.h"
#include "shared/controls/ipv4_compare.h"
#include "tests/search/netns_guard.h"
#include "vexorlib.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kResponseMs = 1000;
constexpr double kGoalMs = 100;
constexpr int kRounds = 5;

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Empty when every device has exactly one row.
std::string CheckRows(const mxbeacon::CDlgLocal& page) {
    std::set<QString> macs;
    for (int row = 0; row < page.m_list->GetItemCount(); ++row)
        macs.insert(page.m_list->GetItemText(row, 0));
    if (page.m_list->GetItemCount() != kDevices || static_cast<int>(macs.size()) != kDevices) {
        return std::to_string(page.m_list->GetItemCount()) + " rows, " +
               std::to_string(macs.size()) + " devices; want 1000 each";
    }
    return {};
}

// The reference: the records sorted by IP with std::sort, their rows added in one batch.
double ReferenceMs(const std::vector<_NETWORK>& records) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.resize(260, 400);
    tree.show();
    const auto start = std::chrono::steady_clock::now();
    std::vector<const _NETWORK*> order;
    for (const _NETWORK& r : records) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const _NETWORK* a, const _NETWORK* b) {
        return mxbeacon::CompareIPv4Text(a->ip, b->ip) < 0;
    });
    QList<QTreeWidgetItem*> items;
    for (const _NETWORK* r : order) {
        items << new QTreeWidgetItem(
            QStringList{QString::fromUtf8(r->eui), QString::fromUtf8(r->ip)});
    }
    tree.addTopLevelItems(items);
    tree.repaint();
    return MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string refusal = vexor::test::WhyNotSafeToSearch();
    if (!refusal.empty()) return bench::Failed("refusing to run: " + refusal);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    mxbeacon::RegisterProgramResources();
    platform::Resources::Instance().SetLanguage(platform::kLangEnglish);

    QWidget host;
    host.resize(270, 420);
    mxbeacon::CDlgLocal page;
    page.Create(&host);
    page.setGeometry(0, 0, 260, 400);
    host.show();

    double fillMs = 0;
    double sortMs = 0;
    double referenceMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        const int found = NetworkSearch("_pkg._sub", SEARCH_UNICAST, kResponseMs);
        if (found != kDevices)
            return bench::Failed("the search found " + std::to_string(found) + " devices");
        auto start = std::chrono::steady_clock::now();
        page.FreeRecords();
        page.LoadSearchResults();
        page.m_list->repaint();
        fillMs = std::max(fillMs, MsSince(start));
        if (std::string why = CheckRows(page); !why.empty()) return bench::Failed(why);

        start = std::chrono::steady_clock::now();
        emit page.m_list->header()->sectionClicked(1);  // IP: the slowest compare
        page.m_list->repaint();
        sortMs = std::max(sortMs, MsSince(start));
        if (std::string why = CheckRows(page); !why.empty()) return bench::Failed(why);

        std::vector<_NETWORK> records;
        for (const auto& r : page.m_arrRecords) records.push_back(*r);
        referenceMs = std::max(referenceMs, ReferenceMs(records));
    }
    bench::ReportFigure("Local page: 1,000 answers listed and painted (slowest of 5)", fillMs, "ms",
                        kGoalMs, bench::Better::Lower);
    bench::ReportFigure("Local page: sort click over 1,000 rows, painted (slowest of 5)", sortMs,
                        "ms", kGoalMs, bench::Better::Lower);
    std::printf("reference (std::sort and one batch of rows): %.2f ms\n", referenceMs);
    return 0;
}
