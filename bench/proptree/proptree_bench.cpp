// Property tree figures: adding rows, painting one viewport, a hit test and a page scroll at
// 100, 5,000 and 50,000 rows, and opening and closing a group of 5,000 children, on the real
// control (off-screen). Beside ours, the reference finds rows the way a tree without a layout
// must: by walking the shown rows from the first one.
//
// Goals: 5,000 rows added in under 50 ms; a viewport painted in under 2 ms at any row count.
// Figures stay flat in the row count where the layout does its work. The goals are checked
// against the thread's CPU time (best of the runs), which a busy machine does not inflate.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include "bench/support/bench_report.h"
#include "platform/ui/message_target.h"
#include "settings/proptree/prop_tree.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_list.h"

namespace {

using mxbeacon::CPropTree;
using mxbeacon::CPropTreeItem;

constexpr QSize kViewport(440, 400);

// A parent window for the tree, answering its notifications as a page does (with 0).
class Host : public platform::Window<QWidget> {};

// A tree of `rows` rows: groups of 20 value rows under open top-level headers.
struct Fixture {
    explicit Fixture(int rows) {
        host.resize(kViewport);
        tree.Create(mxbeacon::TREE_STYLE_NOTIFY, QRect(QPoint(0, 0), kViewport), &host, 1063);
        AddRows(tree, rows);
        QApplication::processEvents();
    }
    static void AddRows(CPropTree& tree, int rows) {
        CPropTreeItem* header = nullptr;
        for (int i = 0; i < rows; ++i) {
            if (i % 21 == 0) {
                header = new CPropTreeItem;
                header->label = QStringLiteral("Group %1").arg(i / 21);
                header->flags = mxbeacon::PIF_EXPANDED;
                tree.AddItem(header);
                continue;
            }
            auto* row = new mxbeacon::CPropTreeItemEdit;
            row->label = QStringLiteral("Setting %1").arg(i);
            row->valueText = QString::number(i);
            tree.AddItem(row, header);
        }
    }
    Host host;
    CPropTree tree;
};

// The reference: the row at a height by walking the shown chain.
CPropTreeItem* WalkToRow(CPropTree& tree, int contentY) {
    for (CPropTreeItem* item = tree.FirstShown(); item != nullptr; item = item->nextShown) {
        if (contentY >= item->position.y() && contentY < item->position.y() + item->GetRowHeight())
            return item;
    }
    return nullptr;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Best CPU time per row count, over every run of the benchmark.
std::map<int, double> g_addMs;
std::map<int, double> g_paintMs;

void KeepBest(std::map<int, double>& best, int rows, double ms) {
    const auto it = best.find(rows);
    if (it == best.end() || ms < it->second) best[rows] = ms;
}

void BM_AddRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    double totalMs = 0;
    for (auto _ : state) {
        Host host;
        host.resize(kViewport);
        CPropTree tree;
        tree.Create(mxbeacon::TREE_STYLE_NOTIFY, QRect(QPoint(0, 0), kViewport), &host, 1063);
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        Fixture::AddRows(tree, rows);
        QApplication::processEvents();  // the one scroll-range update of the turn
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        KeepBest(g_addMs, rows, ThreadCpuMs() - cpu);
        totalMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["us_per_row"] =
        totalMs * 1000.0 / (static_cast<double>(rows) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AddRows)
    ->Arg(1000)
    ->Arg(5000)
    ->MinTime(2.0)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PaintViewport(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    f.tree.SetScrollPos(f.tree.ScrollMax() / 2);  // the middle of the tree
    QImage image(f.tree.List()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        f.tree.List()->render(&image);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        KeepBest(g_paintMs, static_cast<int>(state.range(0)), ThreadCpuMs() - cpu);
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_PaintViewport)
    ->Arg(100)
    ->Arg(5000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    f.tree.SetScrollPos(f.tree.ScrollMax());  // the far end: the walk's worst case
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.tree.HitTestPoint(QPoint(300, 10 + (y++ % 300))));
    }
}
BENCHMARK(BM_HitTest)->Arg(100)->Arg(5000)->Arg(50000);

void BM_HitTestReferenceWalk(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    f.tree.SetScrollPos(f.tree.ScrollMax());
    int y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WalkToRow(f.tree, f.tree.GetScrollPos() + 10 + (y++ % 300)));
    }
}
BENCHMARK(BM_HitTestReferenceWalk)->Arg(100)->Arg(5000)->Arg(50000);

void BM_PageScroll(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    QImage image(f.tree.List()->size(), QImage::Format_RGB32);
    bool down = true;
    for (auto _ : state) {
        if (f.tree.GetScrollPos() == 0) down = true;
        if (f.tree.GetScrollPos() >= f.tree.ScrollMax() - f.tree.ScrollPage()) down = false;
        f.tree.List()->SendMessage(platform::WM_VSCROLL,
                                   down ? platform::SB_PAGEDOWN : platform::SB_PAGEUP, 0);
        f.tree.List()->render(&image);
    }
}
BENCHMARK(BM_PageScroll)->Arg(100)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_OpenAndCloseGroup(benchmark::State& state) {
    Host host;
    host.resize(kViewport);
    CPropTree tree;
    tree.Create(mxbeacon::TREE_STYLE_NOTIFY, QRect(QPoint(0, 0), kViewport), &host, 1063);
    auto* group = new CPropTreeItem;
    tree.AddItem(group);
    for (int i = 0; i < 5000; ++i) tree.AddItem(new CPropTreeItem, group);
    QImage image(tree.List()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        for (bool open : {true, false}) {
            group->SetExpanded(open);
            tree.Repaint();
            tree.UpdateNow();
            tree.CheckFocusShown();
            tree.List()->render(&image);
        }
    }
}
BENCHMARK(BM_OpenAndCloseGroup)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::RunSpecifiedBenchmarks() == 0) return bench::Failed("no benchmark ran");
    if (g_addMs.count(5000) == 0 || g_paintMs.empty()) return 0;  // a filter left them out
    std::printf("\nCPU time, best of the runs:\n");
    for (const auto& [rows, ms] : g_addMs) {
        std::printf("  %6d rows added: %8.2f ms, %.2f us per row\n", rows, ms, ms * 1000 / rows);
    }
    double slowestPaint = 0;
    for (const auto& [rows, ms] : g_paintMs) {
        std::printf("  viewport painted at %6d rows: %.3f ms\n", rows, ms);
        slowestPaint = std::max(slowestPaint, ms);
    }
    bench::ReportFigure("property tree: 5,000 rows added", g_addMs[5000], "ms", 50,
                        bench::Better::Lower);
    bench::ReportFigure("property tree: viewport painted, slowest row count", slowestPaint, "ms", 2,
                        bench::Better::Lower);
    return 0;
}
