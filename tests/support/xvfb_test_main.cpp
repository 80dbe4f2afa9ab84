// Tests of focus, popups, window activation and key routing, which Qt's off-screen platform does
// not have: the program starts an X server of its own (Xvfb on a display the server picks itself,
// so that programs run side by side) and runs on Qt's xcb platform, whatever QT_QPA_PLATFORM the
// caller set. Without Xvfb every test (on the RealDisplayTest fixture) is skipped with that reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/real_input.h"

// The display's own libraries keep caches for the whole process that they never free (the same
// as tests/app/lsan_display_libraries.supp; leaks of ours are reported all the same).
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n"
           "leak:libxcb\n";
}

namespace {

// The display number Xvfb reports once it takes connections; -1 when it gives none within the
// time limit (generous: a loaded machine starts it slowly).
constexpr int kStartLimitMs = 20000;

struct XServer {
    pid_t pid = -1;
    int display = -1;
    std::string error;
};

XServer StartXvfb(const QString& program) {
    XServer server;
    int fds[2];
    if (pipe(fds) != 0) {
        server.error = std::string("pipe: ") + std::strerror(errno);
        return server;
    }
    const QByteArray path = program.toLocal8Bit();
    const std::string fd = std::to_string(fds[1]);
    server.pid = fork();
    if (server.pid == 0) {
        // The server ends with this program, also when a test crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDERR_FILENO);
        execl(path.constData(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (server.pid < 0) {
        server.error = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        return server;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, kStartLimitMs) > 0) {
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        server.error = "Xvfb reported no display within " + std::to_string(kStartLimitMs) + " ms";
        return server;
    }
    server.display = std::atoi(number.c_str());
    return server;
}

void StopXvfb(XServer& server) {
    if (server.pid <= 0) return;
    kill(server.pid, SIGTERM);
    int status = 0;
    waitpid(server.pid, &status, 0);
    server.pid = -1;
}

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    XServer server;
    std::string skip;
    if (!listing) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            skip = "Xvfb is not installed (Debian package xvfb): these tests need a real X display";
        } else {
            server = StartXvfb(xvfb);
        }
    }
    const bool onX = server.display >= 0;
    if (onX) {
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(server.display));
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The server takes local connections without a cookie; one for another display is no use.
        qunsetenv("XAUTHORITY");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        if (!listing && !onX) {
            mxbeacon::test::SetDisplayMissing(
                skip, skip.empty() ? "Xvfb did not start: " + server.error : std::string());
        }
        status = RUN_ALL_TESTS();
    }
    StopXvfb(server);
    return status;
}
