// The program started as app/main.cpp starts it, stopped at its main window's first paint: prints
// the monotonic clock (nanoseconds) at the moment the first frame has been painted, then closes
// the window so that the program ends as it would.
//
//   mxbeacon-first-paint [--reference]
//
// With --reference a bare Qt dialog of the main window's shape (two tab controls, two buttons,
// 780 x 500) stands in for the program: what any Qt Widgets program of that shape pays for its
// start, without our resources, preferences, pages or library.
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/mxbeacon_app.h"

namespace {

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Lets the first exposed window paint, then stamps the time and closes every window.
class FirstPaintStamp : public QObject {
  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (stamped_ || event->type() != QEvent::Expose) return false;
        auto* window = qobject_cast<QWindow*>(target);
        if (window == nullptr || !window->isVisible()) return false;
        stamped_ = true;
        // The widget window paints its widgets into the backing store and flushes it while it
        // handles the expose: the frame is done when this returns.
        static_cast<QObject*>(window)->event(event);
        std::printf("%lld\n", MonotonicNs());
        std::fflush(stdout);
        QTimer::singleShot(0, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        });
        return true;
    }

  private:
    bool stamped_ = false;
};

int RunReference() {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("mxBeacon"));
    dialog.resize(780, 500);
    auto* search = new QTabWidget(&dialog);
    search->setGeometry(5, 5, 267, 490);
    for (const char* name : {"Local", "Remote", "USB"})
        search->addTab(new QWidget, QString::fromLatin1(name));
    auto* settings = new QTabWidget(&dialog);
    settings->setGeometry(285, 5, 490, 455);
    settings->hide();
    auto* save = new QPushButton(QStringLiteral("Save"), &dialog);
    save->setGeometry(285, 465, 80, 30);
    save->hide();
    auto* status = new QPushButton(QStringLiteral("Status"), &dialog);
    status->setGeometry(370, 465, 80, 30);
    status->hide();
    return dialog.exec() >= 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool reference = argc > 1 && std::strcmp(argv[1], "--reference") == 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mxBeacon"));
    FirstPaintStamp stamp;
    application.installEventFilter(&stamp);
    if (reference) return RunReference();
    mxbeacon::CmxBeaconApp app;
    return app.Run();
}
