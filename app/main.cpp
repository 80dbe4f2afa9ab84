/*
 * Starts the Qt application, names it, and runs the program's app object.
 */
#include <QApplication>

#include "app/mxbeacon_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mxBeacon"));
    mxbeacon::CmxBeaconApp app;
    return app.Run();
}
