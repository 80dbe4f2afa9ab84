// General page figures on the real tree control (off-screen):
//  - building the tree from an application settings block of 500 to 5,000 rows (a block's 16-bit
//    length holds about 4,500 minimal definitions; flag settings make up the rest), goal under
//    200 ms at 5,000 rows and growing linearly;
//  - an edit whose rules touch many rows: one row named by the rules of as many settings as the
//    block holds (about 1,200) and a group rule over 4,000 rows, from the commit to the end of
//    the repaint, goal under 16 ms. Beside ours, the reference runs the rules as they are
//    written: every statement walks the tree for its reference and for its owner.
// Goals are checked against the thread's CPU time (best of the runs); a block that cannot hold
// the settings ends the run with a non-zero status.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "bench/support/bench_report.h"
#include "platform/ui/message_target.h"
#include "settings/general/app_tree.h"
#include "settings/general/item_rules.h"
#include "settings/proptree/prop_tree.h"
#include "settings/proptree/prop_tree_item_edit.h"
#include "settings/proptree/prop_tree_list.h"
#include "tests/general/general_rows_fixture.h"
#include "tests/general/literal_rule_walk.h"

namespace {

using namespace mxbeacon;
using generaltest::Bytes;
using generaltest::DefinitionItem;

constexpr QSize kViewport(480, 400);
constexpr std::size_t kBlockLimit = 65535;  // the header's 16-bit length

class Host : public platform::Window<QWidget> {};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool g_blockTooSmall = false;

// Groups (0xFD) of up to 255 pairs each under the root.
struct BlockMaker {
    std::vector<Bytes> items;
    std::vector<Bytes> groupPairs{Bytes{}};
    std::size_t size = 16 + 8;  // header and trailer

    void Name(std::uint8_t type, std::uint8_t instance) {
        if (groupPairs.back().size() == 510) groupPairs.emplace_back();
        groupPairs.back().push_back(type);
        groupPairs.back().push_back(instance);
    }
    void Add(Bytes item, std::uint8_t type, std::uint8_t instance) {
        size += item.size() + 2;
        items.push_back(std::move(item));
        Name(type, instance);
    }
    Bytes Finish(const std::string& groupRule = {}) {
        Bytes rootPairs;
        for (std::size_t g = 0; g < groupPairs.size(); ++g) {
            const auto instance = static_cast<std::uint8_t>(g + 1);
            items.push_back(DefinitionItem(0xFD, instance, groupPairs[g], "Group", {},
                                           g == 0 ? groupRule : std::string()));
            rootPairs.insert(rootPairs.end(), {0xFD, instance});
        }
        items.push_back(DefinitionItem(0xFE, 0xFE, rootPairs, "Settings"));
        Bytes block = blocktest::Block("eVnA", items);
        if (block.size() > kBlockLimit) {
            g_blockTooSmall = true;
            block.resize(16);
        }
        return blocktest::InBuffer(block);
    }
};

// Minimal definitions of the one-row types, then flag settings of sixteen fields (17 rows).
Bytes TreeBlock(int rows) {
    BlockMaker m;
    static constexpr std::uint8_t kTypes[] = {0x90, 0x97, 0x94, 0x96, 0x99, 0x92, 0x93};
    int made = 1 + 1;  // the root row and the first group
    for (std::uint8_t type : kTypes) {
        for (int i = 0; i < 256 && made < rows; ++i, ++made) {
            m.Add(DefinitionItem(type, static_cast<std::uint8_t>(i), Bytes(4, 0)), type,
                  static_cast<std::uint8_t>(i));
            if (m.groupPairs.back().empty()) ++made;
        }
    }
    for (int i = 0; i < 256 && made < rows; ++i, made += 17) {
        m.Add(DefinitionItem(0x91, static_cast<std::uint8_t>(i), Bytes(4, 0), {},
                             "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p"),
              0x91, static_cast<std::uint8_t>(i));
    }
    return m.Finish();
}

struct Loaded {
    Host host;
    CPropTree tree;
    ItemRules rules;
    Bytes appenv;
    Bytes envs = blocktest::InBuffer(blocktest::Block("eVnS", {}));
    GeneralRowsTarget page{&tree, envs.data(), nullptr, &rules};

    Loaded() {
        host.resize(kViewport);
        tree.Create(TREE_STYLE_NOTIFY, QRect(QPoint(0, 0), kViewport), &host, 1063);
    }
    void Build(const Bytes& block) {
        appenv = block;
        page.appenv = appenv.data();
        BuildAPPTree(page);
        QApplication::processEvents();
    }
};

std::map<int, double> g_buildMs;
std::map<int, int> g_buildRows;

void BM_BuildTree(benchmark::State& state) {
    const int target = static_cast<int>(state.range(0));
    const Bytes block = TreeBlock(target);
    for (auto _ : state) {
        Loaded l;
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        l.Build(block);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double cpuMs = ThreadCpuMs() - cpu;
        if (g_buildMs.count(target) == 0 || cpuMs < g_buildMs[target]) g_buildMs[target] = cpuMs;
        g_buildRows[target] = l.tree.nextId - 1;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = g_buildRows[target];
}
BENCHMARK(BM_BuildTree)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(3000)
    ->Arg(4000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The edited row (0x90, 1), a group of about 4,000 flag rows whose rule reads it, and as many
// settings as the block then holds, each with a rule that reads it too.
int g_ruleSettings = 0;
Bytes RulesBlock() {
    BlockMaker m;
    m.Add(DefinitionItem(0x90, 1, Bytes(4, 0), {}, {}, {}, Bytes{0, 0, 100, 0}), 0x90, 1);
    std::string fields;
    for (int i = 0; i < 500; ++i) fields += "a,";
    for (int i = 0; i < 8; ++i)
        m.Add(DefinitionItem(0x91, static_cast<std::uint8_t>(i), Bytes(4, 0), {}, fields), 0x91,
              static_cast<std::uint8_t>(i));
    m.groupPairs.emplace_back();  // the rule settings go into groups of their own
    static constexpr std::uint8_t kTypes[] = {0x97, 0x94, 0x96, 0x99, 0x92, 0x93};
    g_ruleSettings = 0;
    for (std::uint8_t type : kTypes) {
        for (int i = 0; i < 256; ++i) {
            Bytes item = DefinitionItem(type, static_cast<std::uint8_t>(i), Bytes(4, 0), {}, {},
                                        "$0190 eq 7 ? disable");
            // Room is left for the group items (their pairs are counted already) and the root.
            const std::size_t groups = m.groupPairs.size() + 1;
            if (m.size + item.size() + 2 + groups * 32 + 64 > kBlockLimit) break;
            m.Add(std::move(item), type, static_cast<std::uint8_t>(i));
            ++g_ruleSettings;
        }
    }
    return m.Finish("$0190 eq 7 ? disable : enable");
}

double g_editMs = 0, g_editReferenceMs = 0;
int g_touchedRows = 0;

template <bool kReference>
void EditWithManyRules(benchmark::State& state, double& best) {
    Loaded l;
    l.Build(RulesBlock());
    g_touchedRows = l.tree.nextId - 1;
    auto* edited = dynamic_cast<CPropTreeItemEdit*>(l.tree.Root().child->child->child);
    if (edited == nullptr) {
        state.SkipWithError("the edited row is missing");
        return;
    }
    const QCollator order = MakeRuleCollator();
    QImage image(l.tree.List()->size(), QImage::Format_RGB32);
    int n = 0;
    for (auto _ : state) {
        edited->valueText = QString::number(n++ % 2 == 0 ? 7 : 8);
        const double cpu = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        if (kReference) {
            WriteAPPInt16(l.page, edited);
            LiteralRunItemRules(l.rules.Entries(), &l.tree.Root(), order);
        } else {
            ApplyAPPItemChanged(l.page, edited);
        }
        l.tree.Repaint();
        l.tree.UpdateNow();
        l.tree.List()->render(&image);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const double cpuMs = ThreadCpuMs() - cpu;
        if (best == 0 || cpuMs < best) best = cpuMs;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rules"] = static_cast<double>(l.rules.Entries().size());
    state.counters["rows"] = g_touchedRows;
}
void BM_EditWithManyRules(benchmark::State& state) {
    EditWithManyRules<false>(state, g_editMs);
}
void BM_EditWithManyRulesReference(benchmark::State& state) {
    EditWithManyRules<true>(state, g_editReferenceMs);
}
BENCHMARK(BM_EditWithManyRules)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditWithManyRulesReference)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::RunSpecifiedBenchmarks() == 0) return bench::Failed("no benchmark ran");
    if (g_blockTooSmall) return bench::Failed("a block does not fit a settings block's length");
    for (const auto& [target, ms] : g_buildMs) {
        const int rows = g_buildRows[target];
        std::printf("tree of %5d rows built: %7.2f ms CPU (best run), %.2f us per row\n", rows, ms,
                    ms * 1000 / rows);
    }
    using bench::Better;
    if (g_buildMs.count(5000) != 0 && g_buildMs.count(500) != 0) {
        const double perRowSmall = g_buildMs[500] / g_buildRows[500];
        const double perRowLarge = g_buildMs[5000] / g_buildRows[5000];
        bench::ReportFigure("general tree of 5,000 rows built", g_buildMs[5000], "ms", 200,
                            Better::Lower);
        bench::ReportFigure("general tree per-row cost, 5,000 rows against 500",
                            perRowLarge / perRowSmall, "x", 2, Better::Lower);
    }
    if (g_editMs > 0) {
        bench::ReportFigure("general edit read by " + std::to_string(g_ruleSettings + 1) +
                                " rules over " + std::to_string(g_touchedRows) +
                                " rows, commit to repaint",
                            g_editMs, "ms", 16, Better::Lower);
        if (g_editReferenceMs > 0) {
            std::printf("reference (the rules as written, walking the tree): %.2f ms, %.1fx ours\n",
                        g_editReferenceMs, g_editReferenceMs / g_editMs);
        }
    }
    return 0;
}
