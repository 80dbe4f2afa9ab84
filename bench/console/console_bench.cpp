// Device output into the console's Output view: 8 MB in 200-byte texts, handed over as the
// program's output callback does (WM_DEVICE_TEXT kind 1), with stamps on and the view starting
// near its limit so the trim runs throughout; once without and once with a capture file.
//
//   bench_console [MEGABYTES]
//
// Goals: at least 1 MB/s, no single text over 20 ms, capture within 1.5 x no capture.
// Exits 1 when it cannot measure (the view kept more text than its limit).

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/dlg_console.h"
#include "bench/support/bench_report.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/text_edit.h"
#include "res/program_resources.h"
#include "shared/page_messages.h"

namespace {

constexpr std::size_t kTextBytes = 200;

mxbeacon::CDlgConsole* g_console = nullptr;

// What the program registers with CallbackOutput.
void OnOutput(const char* text) {
    g_console->SendMessage(mxbeacon::WM_DEVICE_TEXT, reinterpret_cast<platform::WPARAM>(text), 1);
}

// 200 bytes of device output: lines of 48 characters ending in CR LF, some Hangul.
std::vector<std::string> MakeTexts() {
    std::vector<std::string> texts;
    std::string line;
    for (int i = 0; i < 64; ++i) {
        std::string t;
        while (t.size() < kTextBytes) {
            char head[32];
            std::snprintf(head, sizeof head, "%05d ", i * 7 + static_cast<int>(t.size()));
            line = std::string(head) + "eth0 rx 1234 tx 5678 상태 정상 ok\r\n";
            t += line;
        }
        t.resize(kTextBytes);
        // Never end inside a multi-byte character.
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
        if (!t.empty() && static_cast<unsigned char>(t.back()) >= 0xC0) t.pop_back();
        texts.push_back(t);
    }
    return texts;
}

struct Figures {
    double bytesPerSecond = 0;
    double worstMs = 0;
    bool overLimit = false;  // the view kept more than its limit: no figure
};

Figures Run(std::size_t totalBytes, bool capture, const QString& capturePath) {
    Figures f;
    mxbeacon::CDlgConsole console;
    g_console = &console;
    platform::ScopedFileDialogAnswers answers({capturePath});
    platform::ScopedModalScript script(600000);
    script.When(mxbeacon::CDlgConsole::kTemplate, [&](platform::Dialog& d) {
        mxbeacon::CEditLog& view = console.OutputView();
        // Just below the trim threshold, in lines.
        QString fill;
        const int target = view.m_nTextLimit - mxbeacon::CEditLog::kTrimMargin - 100;
        while (fill.size() < target)
            fill += QStringLiteral("%1 earlier output\r\n").arg(fill.size());
        view.AppendLogText(fill.left(target));
        if (capture) console.ClickButton(mxbeacon::CDlgConsole::kSaveOutput);
        const std::vector<std::string> texts = MakeTexts();
        QElapsedTimer total;
        QElapsedTimer one;
        total.start();
        std::size_t sent = 0;
        for (std::size_t i = 0; sent < totalBytes; ++i) {
            const std::string& t = texts[i % texts.size()];
            one.start();
            OnOutput(t.c_str());
            f.worstMs = std::max(f.worstMs, static_cast<double>(one.nsecsElapsed()) / 1e6);
            sent += t.size();
            if (i % 64 == 0) QApplication::processEvents();  // the window paints in between
        }
        f.bytesPerSecond =
            static_cast<double>(sent) / (static_cast<double>(total.nsecsElapsed()) / 1e9);
        f.overLimit = platform::EditTextLength(&view) > view.m_nTextLimit;
        d.EndDialog(platform::IDCANCEL);
    });
    console.DoModal();
    g_console = nullptr;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mxbeacon::RegisterProgramResources();
    const double megabytes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 8.0;
    const auto total = static_cast<std::size_t>(megabytes * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("capture.txt"));

    const Figures off = Run(total, false, path);
    const Figures on = Run(total, true, path);
    if (off.overLimit || on.overLimit) return bench::Failed("the Output view went over its limit");
    std::printf("%.1f MB in %zu-byte texts, stamps on, trim throughout\n", megabytes, kTextBytes);
    using bench::Better;
    for (const auto& [name, f] : {std::pair{"off", off}, std::pair{"on", on}}) {
        const std::string what = std::string("console, capture ") + name + ": ";
        bench::ReportFigure(what + "throughput", f.bytesPerSecond / 1e6, "MB/s", 1, Better::Higher);
        bench::ReportFigure(what + "worst text", f.worstMs, "ms", 20, Better::Lower);
    }
    bench::ReportFigure("console: capture on over capture off, time",
                        off.bytesPerSecond / on.bytesPerSecond, "x", 1.5, Better::Lower);
    return 0;
}
